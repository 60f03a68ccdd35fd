#pragma once

#include "connection/ClientConnection.h"
#include "connection/TestServer.h"
#include "engine/Debug.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "flow/GameStateMachine.h"
#include "flow/GroupConnectionState.h"
#include "flow/SettingsState.h"
#include "protocol/packets/BasePacket.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace FlowTests {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// The texts the fixture's scene sets, so that tests can tell them apart.
inline constexpr const char* CONNECTING = "connecting";
inline constexpr const char* CONNECTING_FAILED = "connecting failed";
inline constexpr const char* VERSION_OUT_OF_DATE = "version out of date";
inline constexpr const char* WARNING_SOUND = "warning sound";

// The frame of a packet as the client library writes it.
Bytes Frame(const NorvanePacketLibrary::Packets::BasePacket& packet);
// The frames of a byte stream (2-byte total size, little endian, first);
// an incomplete tail is left out.
std::vector<Bytes> SplitFrames(const Bytes& bytes);

// The game flow's lobby part on the virtual clock, its connection aimed at a
// scripted loopback server (or at `port` when given): the state machine with
// SettingsState, GroupConnectionState and WaitForScanningState on "Game" with
// the ClientConnection and the GroupConnection, the audio player, and the screens on "Canvas" as
// the screen builders make them (paths "Canvas/<Screen>/<Widget>"). Stored
// settings live in memory, or in `settingsFile` when given. The log is
// captured. The first frame has run (SettingsState entered) when the
// constructor returns.
class LobbyFixture {
public:
    struct Options {
        std::filesystem::path settingsFile; // empty: in memory
        int port{0};                        // 0: the scripted server
    };

    LobbyFixture();
    explicit LobbyFixture(Options options);
    ~LobbyFixture();
    LobbyFixture(const LobbyFixture&) = delete;
    LobbyFixture& operator=(const LobbyFixture&) = delete;

    void RunFrames(int count);
    // Frames, with a short real pause each so that sockets can answer, until
    // the condition holds after a frame; false after `timeout`.
    bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);
    // Runs frames for about `duration` of real time.
    void RunFor(std::chrono::milliseconds duration);

    // What the client sent, frame by frame.
    std::vector<Bytes> Sent() const { return SplitFrames(server.Received()); }
    // Frames until the client has sent `count` frames in all.
    bool WaitForSent(std::size_t count);
    // Sends the packet's frame from the server and runs frames until the
    // client has dispatched it.
    void Answer(const NorvanePacketLibrary::Packets::BasePacket& packet);

    Engine::GameObject& Object(std::string_view path) const;
    template <class T>
    T& Widget(std::string_view path) const {
        T* widget = Object(path).GetComponent<T>();
        if (widget == nullptr) {
            throw std::runtime_error("no such widget at " + std::string(path));
        }
        return *widget;
    }
    // As the player would: false when the control is not operable.
    bool Click(std::string_view path);
    bool Type(std::string_view path, std::string_view text);
    std::string Text(std::string_view path) const;
    bool IsShown(std::string_view path) const;
    // The class name of the active screen; empty when none is.
    std::string ActiveScreen() const;

    // Types the name, connects, answers the version with success and runs
    // until the lobby is entered and its event request has been sent.
    bool ConnectToLobby(std::string_view name = "Ada");

    template <class T>
    T& State() const {
        return *game->GetComponent<T>();
    }

    std::shared_ptr<Engine::CaptureLogSink> capture;
    ConnectionTests::TestServer server;
    std::unique_ptr<Engine::PlayerPrefs> prefs;
    std::unique_ptr<Engine::Scene> scene;
    std::unique_ptr<Engine::FrameLoop> loop;
    Engine::GameObject* game{nullptr};
    GameStateMachine* machine{nullptr};
    ClientConnection* connection{nullptr};
};

} // namespace FlowTests

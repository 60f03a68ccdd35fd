#pragma once

#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "flow/GameStateMachine.h"
#include "protocol/packets/BasePacket.h"
#include "testkit/TestServer.h"
#include "testkit/WireFrames.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace FlowTests {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

using Testkit::Frame;
// The frames of a byte stream (2-byte total size, little endian, first);
// an incomplete tail is left out.
std::vector<Bytes> SplitFrames(const Bytes& bytes);

// What the lobby and the run fixtures share: a scene on the virtual clock
// (`frameSeconds` a frame) whose object "Game" holds the state machine, its
// connection aimed at a scripted loopback server (or at `port` when given),
// the captured log, and the ways a test drives the flow and reads what the
// client sent. The derived fixture adds its states and screens, then calls
// Build().
class SceneFixture {
public:
    // The wait of the scene's client before each automatic reconnect: short,
    // so that losses cost the tests little real time.
    static constexpr std::chrono::milliseconds RECONNECT_DELAY{100};

    SceneFixture(const SceneFixture&) = delete;
    SceneFixture& operator=(const SceneFixture&) = delete;

    void RunFrames(int count);
    // Frames until the condition holds after one; false after `frames`.
    bool RunFramesUntil(const std::function<bool()>& condition, int frames);
    // Frames, with a short real pause each so that sockets can answer, until
    // the condition holds after a frame; false after `timeout`.
    bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);
    // Runs frames for about `duration` of real time.
    void RunFor(std::chrono::milliseconds duration);

    // Everything the client sent, frame by frame.
    std::vector<Bytes> Sent() const { return SplitFrames(server.Received()); }
    // Frames until the client has sent `count` frames in all.
    bool WaitForSent(std::size_t count);
    // What the client sent since the last call, frame by frame, without
    // running a frame: waits (up to a few seconds) until at least `count`
    // new frames have arrived, then takes every byte the client had handed
    // to its socket, so that a frame too many shows as well.
    std::vector<Bytes> TakeSent(std::size_t count = 0);
    // Sends the packet's frame from the server and runs frames until the
    // client has dispatched it to every listener of its id (and one more).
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

    template <class T>
    T& State() const {
        return *game->GetComponent<T>();
    }

    std::shared_ptr<Engine::CaptureLogSink> capture;
    Testkit::TestServer server;
    std::unique_ptr<Engine::Scene> scene;
    std::unique_ptr<Engine::FrameLoop> loop;
    Engine::GameObject* game{nullptr};
    GameStateMachine* machine{nullptr};
    ClientConnection* connection{nullptr};

protected:
    SceneFixture(double frameSeconds, int port);
    ~SceneFixture();

private:
    std::size_t sentTaken{0};
};

} // namespace FlowTests

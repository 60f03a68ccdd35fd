#pragma once

#include "SceneFixture.h"
#include "engine/PlayerPrefs.h"
#include "flow/GroupConnectionState.h"
#include "flow/SettingsState.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace FlowTests {

// The texts the fixture's scene sets, so that tests can tell them apart.
inline constexpr const char* CONNECTING = "connecting";
inline constexpr const char* CONNECTING_FAILED = "connecting failed";
inline constexpr const char* VERSION_OUT_OF_DATE = "version out of date";
inline constexpr const char* WARNING_SOUND = "warning sound";

// The game flow's lobby part on the virtual clock, its connection aimed at a
// scripted loopback server (or at `port` when given): the state machine with
// SettingsState, GroupConnectionState and WaitForScanningState on "Game" with
// the ClientConnection and the GroupConnection, the audio player, and the screens on "Canvas" as
// the screen builders make them (paths "Canvas/<Screen>/<Widget>"). Stored
// settings live in memory, or in `settingsFile` when given. The log is
// captured. The first frame has run (SettingsState entered) when the
// constructor returns.
class LobbyFixture : public SceneFixture {
public:
    struct Options {
        std::filesystem::path settingsFile; // empty: in memory
        int port{0};                        // 0: the scripted server
    };

    LobbyFixture();
    explicit LobbyFixture(Options options);
    ~LobbyFixture();

    // Types the name, connects, answers the version with success and runs
    // until the lobby is entered and its event request has been sent.
    bool ConnectToLobby(std::string_view name = "Ada");

    std::unique_ptr<Engine::PlayerPrefs> prefs;
};

} // namespace FlowTests

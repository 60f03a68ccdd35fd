#pragma once

#include <string_view>

namespace Engine {
class Scene;
}

// The game's scene: the game flow's state machine with its states and the
// server connection, the audio player, the run data, and the UI canvas with
// every screen of the flow as a panel of widgets on a portrait layout
// (1080 x 1920 reference pixels). Every designer value of the flow (texts,
// colours, clips) is set here.
//
// Hierarchy (stable: tests and automation address widgets by these paths):
//
//   GameStateMachine                      GameStateMachine, SettingsState,
//                                         GroupConnectionState,
//                                         WaitForScanningState, GameInitializer
//                                         (first state: SettingsState),
//                                         ClientConnection, GameAutomationHooks
//   GroupConnection                       the group connection's object
//   Audio                                 AudioSource, Audio
//   RunData                               RunData
//   Canvas                                Canvas, ScreenStateMachine
//   Canvas/SettingsScreen                 SettingsScreen
//   Canvas/SettingsScreen/NameInput       InputField
//   Canvas/SettingsScreen/ConfirmButton   Button (caption on its "Label" child)
//   Canvas/SettingsScreen/ConnectionInfoText, .../ErrorText           Text
//   Canvas/ConnectionScreen/NameInput, .../ConnectButton
//   Canvas/HomeScreen/NameText, .../ChallengeInfoText                 Text
//   Canvas/HomeScreen/JoinGroupButton, .../CreateGroupButton          Button
//   Canvas/CreateGroupScreen/GroupNameInput                           InputField
//   Canvas/CreateGroupScreen/EventDropdown                            Dropdown
//   Canvas/CreateGroupScreen/CreateButton, .../HomeButton             Button
//   Canvas/JoinGroupScreen/GroupKeyInput                              InputField
//   Canvas/JoinGroupScreen/JoinButton, .../HomeButton                 Button
//   Canvas/GameInfoScreen/InfoText                                    Text
//   Canvas/GameInfoScreen/ContinueButton                              Button
//   Canvas/WarningOverlay/WarningText                                 Text
//
// The automation's "screen" reads the active screen's class name and
// "state" the current state's class name.
class GameScene {
public:
    static constexpr std::string_view STATE_MACHINE = "GameStateMachine";
    static constexpr std::string_view GROUP_CONNECTION = "GroupConnection";
    static constexpr std::string_view CANVAS = "Canvas";

    static constexpr std::string_view CONNECTING_TEXT = "Connecting to the server...";
    static constexpr std::string_view CONNECTING_FAILED_TEXT =
        "Could not reach the server. Check your connection and try again.";
    static constexpr std::string_view VERSION_OUT_OF_DATE_TEXT =
        "This version of the game is out of date. Please update it to play.";

    static constexpr std::string_view NO_CONNECTION_WARNING =
        "No connection to the server. Please try again in a moment.";
    static constexpr std::string_view INVALID_GROUP_KEY_WARNING =
        "There is no group with this key.";
    static constexpr std::string_view DUPLICATE_GROUP_NAME_WARNING =
        "This group name is taken. Please choose another.";
    static constexpr std::string_view NO_SELECTED_EVENT_WARNING = "Please choose an event first.";
    static constexpr std::string_view GROUP_IS_FULL_WARNING = "This group is already full.";
    static constexpr std::string_view SOMETHING_WENT_WRONG_WARNING =
        "Something went wrong. Please try again.";

    static constexpr std::string_view GAME_INFO_TEXT =
        "You are in the group!\nScan a free area on the floor, then run to the flags one at a "
        "time and hold your phone at the top of each.\nTogether, reach the goal before the time "
        "runs out.";

    // Rich-text colour values of the home screen.
    static constexpr std::string_view CHALLENGE_HOURS_COLOR_CODE = "#E65100";
    static constexpr std::string_view EVENT_NAME_COLOR_CODE = "#1565C0";

    GameScene() = delete;

    // Builds the whole scene into an empty, building scene.
    static void Build(Engine::Scene& scene);
};

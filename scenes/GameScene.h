#pragma once

#include <cstddef>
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
//                                         WaitForScanningState, ScanningState
//                                         (its rig: ArTemplates::BuildArRig),
//                                         WaitForGameStartState, GameplayState,
//                                         ChallengeFinishedState, GameInitializer
//                                         (first state: SettingsState),
//                                         ClientConnection, GroupConnection (it
//                                         finds the connection on its object),
//                                         GameAutomationHooks
//   FinishEffect                          ParticleSystem: the results' success effect
//   Audio                                 AudioSource, Audio
//   RunData                               RunData
//   Canvas                                Canvas, ARScreenLinks, ScreenStateMachine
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
//   Canvas/WaitingScreen/...              see screens/WaitingScreen.h
//   Canvas/ARWarningScreen/AgreeButton, Canvas/SelectAreaScreen/ConfirmButton,
//   Canvas/CheckCornerScreen/CancelButton, Canvas/ConfirmAreaScreen/ConfirmButton
//   and .../CancelButton, Canvas/GameplayScreen/RemainingTimeText,
//   Canvas/ChallengeFinishedScreen/HomeButton   (see the screens' headers)
//   Canvas/ChallengeFinishedScreen/Success/TitleText, .../Fail/TitleText  Text
//   Canvas/CountdownPopUp/Visuals/CountdownText                       Text
//   Canvas/WarningOverlay/WarningText                                 Text
//   AR Rig                                created at the first scan (see
//                                         scenes/ArTemplates.h), kept for the run
//
// The automation's "screen" reads the active screen's class name, "state"
// the current state's class name, and "pose" moves the AR camera (or the
// desktop player).
class GameScene {
public:
    static constexpr std::string_view STATE_MACHINE = "GameStateMachine";
    static constexpr std::string_view CANVAS = "Canvas";
    static constexpr std::string_view FINISH_EFFECT = "FinishEffect";

    static constexpr std::string_view GAME_TITLE = "Norvane";
    static constexpr std::string_view GAME_SUBTITLE = "Run for the flags, together.";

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
    static constexpr std::string_view SERVER_ACTIONS_WAIT_TEXT =
        "Scan, Join and Create wait until it is back.";
    static constexpr std::string_view GROUP_LOST_WARNING =
        "The server could not take you back into your group.";

    // Bytes of UTF-8 that the server takes of a player's or a group's name.
    static constexpr std::size_t NAME_BYTE_LIMIT = 100;
    // Bytes of the join screen's key field: a key has at most six
    // characters, and players paste it with the "#" the waiting room shows.
    static constexpr std::size_t GROUP_KEY_BYTE_LIMIT = 7;

    // The keyboard player's hints for a flag above or below the phone.
    static constexpr std::string_view DESKTOP_RAISE_HINT =
        "Raise the phone: E, Page Up or wheel up";
    static constexpr std::string_view DESKTOP_LOWER_HINT =
        "Lower the phone: Q, Page Down or wheel down";

    // How the player moves: one line where it is first needed, and the
    // help that H opens.
    static constexpr std::string_view KEYBOARD_CONTROLS_LINE =
        "Walk: arrows or WASD \u00B7 Turn: hold the right mouse button \u00B7 Phone up or down: "
        "E / Q \u00B7 Help: H or tap here";
    static constexpr std::string_view KEYBOARD_CONTROLS_HELP =
        "Walk: the arrow keys or W, A, S, D\n\n"
        "Turn: move the mouse while you hold its right button\n\n"
        "Raise or lower the phone: E / Q, Page Up / Page Down or the mouse wheel\n\n"
        "Remove a flag: hold the phone at its top until the bar is full\n\n"
        "Mute: M \u00B7 Close this help: H";
    static constexpr std::string_view TOUCH_CONTROLS_LINE =
        "Walk: drag, or the arrows on the screen \u00B7 Phone height: the slider \u00B7 "
        "Tap here for help";
    static constexpr std::string_view TOUCH_CONTROLS_HELP =
        "Walk: drag on the view, or hold the arrows on the screen\n\n"
        "Raise or lower the phone: the height slider\n\n"
        "Remove a flag: hold the phone at its top until the bar is full";
    static constexpr std::string_view CAMERA_CONTROLS_LINE =
        "Walk with your phone and keep the floor in view \u00B7 Tap here for help";
    static constexpr std::string_view CAMERA_CONTROLS_HELP =
        "Walk: carry your phone and walk, keeping the floor in view\n\n"
        "Raise or lower the phone: lift or lower it in your hand\n\n"
        "Remove a flag: hold the phone at its top until the bar is full";

    static constexpr std::string_view GAME_INFO_TEXT =
        "You are in the group!\nScan a free area on the floor, then run to the flags one at a "
        "time and hold your phone at the top of each.\nTogether, reach the goal before the time "
        "runs out.";

    static constexpr std::string_view JOIN_CODE_CAPTION =
        "Scan this code with a phone to join the group.";
    static constexpr std::string_view WAIT_FOR_SCAN_TEXT =
        "Please wait until the server lets you scan...";
    static constexpr std::string_view AR_WARNING_TEXT =
        "Watch your surroundings while you play: mind obstacles, stairs and other people, and "
        "never run into traffic.";
    static constexpr std::string_view SELECT_AREA_TEXT =
        "Point your phone at a free area on the floor.";
    static constexpr std::string_view SURFACE_HINT_TEXT =
        "No floor found yet. Move your phone slowly and point it at the ground.";
    static constexpr std::string_view AR_UNAVAILABLE_TEXT = "AR is not available on this device.";
    static constexpr std::string_view TRACKING_LOST_TEXT =
        "Tracking lost: hold the phone steady and point it at the floor.";
    static constexpr std::string_view CHECK_CORNER_TEXT =
        "Walk to each of the four corners of the area.";
    static constexpr std::string_view CONFIRM_AREA_TEXT = "All corners reached. Play in this area?";
    static constexpr std::string_view FLAG_REMOVED_TEXT = "Flag removed!";
    static constexpr std::string_view TIME_UP_TEXT = "Time's up!";
    static constexpr std::string_view ALL_FLAGS_REMOVED_TEXT = "All flags removed!";
    static constexpr std::string_view SUCCESS_TITLE_TEXT = "Your group reached the goal!";
    static constexpr std::string_view FAIL_TITLE_TEXT = "Your group did not reach the goal.";

    // Rich-text colour values of the home screen and the waiting room.
    static constexpr std::string_view CHALLENGE_HOURS_COLOR_CODE = "#E65100";
    static constexpr std::string_view EVENT_NAME_COLOR_CODE = "#1565C0";
    static constexpr std::string_view CHALLENGE_TEXT_COLOR_CODE = "#E65100";

    GameScene() = delete;

    // Builds the whole scene into an empty, building scene.
    static void Build(Engine::Scene& scene);
};

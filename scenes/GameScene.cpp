/*
 * Creates the game's scene in code: one object carries the flow's states and the server
 * connection, others carry audio, run data and the finish effect, and a canvas holds the screens
 * and overlays. GameScene::Build calls the helpers in a fixed order, because later steps look up
 * objects that earlier ones made and because widgets built later are drawn over earlier ones.
 * Fixed captions are written straight into labels by path, while texts that depend on what happens
 * in play are stored in the components that show them. A wrong path for a text throws and ends the
 * build; a wrong path for a key binding, a byte limit or a server action only logs a warning.
 */
#include "scenes/GameScene.h"

#include "ar/ARPlatform.h"
#include "common/Audio.h"
#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/ChallengeFinishedState.h"
#include "flow/GameInitializer.h"
#include "flow/GameStateMachine.h"
#include "flow/GameplayState.h"
#include "flow/GroupConnectionState.h"
#include "flow/ScanningState.h"
#include "flow/SettingsState.h"
#include "flow/WaitForGameStartState.h"
#include "flow/WaitForScanningState.h"
#include "group/GroupConnection.h"
#include "group/RunData.h"
#include "scenes/ARScreenLinks.h"
#include "scenes/ARSimulationActions.h"
#include "scenes/ArTemplates.h"
#include "scenes/ConnectionIndicatorLink.h"
#include "scenes/GameAutomationHooks.h"
#include "screens/ARWarningScreen.h"
#include "screens/ChallengeFinishedScreen.h"
#include "screens/CheckCornerScreen.h"
#include "screens/ConfirmAreaScreen.h"
#include "screens/ConnectionIndicator.h"
#include "screens/ConnectionScreen.h"
#include "screens/ControlsHelp.h"
#include "screens/CreateGroupScreen.h"
#include "screens/GameInfoScreen.h"
#include "screens/GameplayScreen.h"
#include "screens/GuidanceOverlay.h"
#include "screens/HomeScreen.h"
#include "screens/JoinGroupScreen.h"
#include "screens/ResultScreenBuilder.h"
#include "screens/RunScreensBuilder.h"
#include "screens/ScreenBuilder.h"
#include "screens/ScreenStateMachine.h"
#include "screens/SelectAreaScreen.h"
#include "screens/SettingsScreen.h"
#include "screens/WaitingScreen.h"
#include "screens/WaitingScreenBuilder.h"
#include "screens/WarningOverlay.h"

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Engine::AudioClip;
using Engine::AudioTone;
using Engine::GameObject;

// Generated tones stand in for the music and sound effects: long, quiet
// notes for the music, short ones for the alerts.
constexpr float MUSIC_SECONDS = 30.0F;
// Less than half of the 0.4 that Alert uses, so an alert stands out over music that is playing.
constexpr float MUSIC_AMPLITUDE = 0.15F;

// Length and loudness are the same for each track, so the frequency alone tells one from another.
std::shared_ptr<const AudioClip> Music(std::string name, float frequencyHz) {
    return AudioClip::Create(std::move(name), MUSIC_SECONDS,
                             AudioTone{frequencyHz, MUSIC_AMPLITUDE});
}

std::shared_ptr<const AudioClip> Alert(std::string name, float frequencyHz, float seconds) {
    return AudioClip::Create(std::move(name), seconds, AudioTone{frequencyHz, 0.4F});
}

// A short burst over the results when the group reached its goal.
Engine::ParticleSystem& BuildFinishEffect(Engine::Scene& scene) {
    // The scene owns the new object. The caller gets a reference only to hand the effect on to the
    // finished state.
    auto& effect = scene.CreateGameObject(std::string(GameScene::FINISH_EFFECT))
                       .AddComponent<Engine::ParticleSystem>();
    effect.duration = 2.0F;
    return effect;
}

// A widget the scene gives a text to must exist: a renamed one would lose
// its text without a word.
GameObject& Child(GameObject& parent, std::string_view path) {
    // The path is relative to the parent and may go down several levels, as in
    // "EventCard/CaptionText".
    GameObject* child = parent.FindChild(path);
    // The message joins parent and path: a missing "TitleText" below "SettingsScreen" is reported
    // as "SettingsScreen/TitleText", which can be searched for in the screen's builder.
    if (child == nullptr) {
        throw std::logic_error("The scene has no widget " + parent.name() + "/" +
                               std::string(path));
    }
    return *child;
}

// Finding the object is not enough, it must carry the Text itself. A button's caption sits on its
// child, so the path has to be "ConfirmButton/Label"; "ConfirmButton" would name the button.
void SetChildText(GameObject& parent, std::string_view path, std::string_view text) {
    auto* label = Child(parent, path).GetComponent<Engine::UI::Text>();
    if (label == nullptr) {
        throw std::logic_error("The scene's widget " + parent.name() + "/" + std::string(path) +
                               " has no label");
    }
    label->SetText(std::string(text));
}

// Works like SetChildText but leaves the field's content alone: only the hint is set, so nothing
// counts as typed by the player.
void SetPlaceholder(GameObject& parent, std::string_view path, std::string_view text) {
    auto* field = Child(parent, path).GetComponent<Engine::UI::InputField>();
    if (field == nullptr) {
        throw std::logic_error("The scene's widget " + parent.name() + "/" + std::string(path) +
                               " is no input field");
    }
    field->Placeholder = std::string(text);
}

// Texts of one screen's widgets by path below the screen.
struct WidgetText {
    // Both members are views and own no characters. The constants and literals passed here live
    // for the whole program, and waiting.copyText belongs to a screen that outlives the call. Do
    // not store an entry made from a temporary string.
    std::string_view Path;
    std::string_view Text;
};

// Entries are applied in order, and the first wrong path throws, leaving the later ones unset. If
// a path is listed twice, the later text wins.
void SetTexts(GameObject& screen, std::initializer_list<WidgetText> texts) {
    for (const WidgetText& entry : texts) {
        SetChildText(screen, entry.Path, entry.Text);
    }
}

// Returns the finished state because Build still has to give it the particle effect, which is a
// separate object made afterwards.
ChallengeFinishedState& BuildStateMachine(Engine::Scene& scene) {
    GameObject& object = scene.CreateGameObject(std::string(GameScene::STATE_MACHINE));
    object.AddComponent<GameStateMachine>();
    object.AddComponent<SettingsState>();
    object.AddComponent<GroupConnectionState>();
    object.AddComponent<WaitForScanningState>();
    // Only the function's address is stored, so the scene holds no rig when Build returns. The
    // platform has to be settled by the time the function is called, not by this line.
    object.AddComponent<ScanningState>().arTemplate = &ArTemplates::BuildArRig;
    object.AddComponent<WaitForGameStartState>();
    object.AddComponent<GameplayState>();
    // This reference is used after further components have been added to the same object, so it
    // relies on components keeping their address.
    auto& finishState = object.AddComponent<ChallengeFinishedState>();
    object.AddComponent<GameInitializer>().SetFirstState<SettingsState>();
    // The build's server address (--server for development and tests).
    object.AddComponent<ClientConnection>();
    // On the connection's object, which it finds there.
    object.AddComponent<GroupConnection>().playerJoinedAudio =
        Alert("PlayerJoinedSound", 440.0F, 0.2F);
    object.AddComponent<GameAutomationHooks>();
    object.AddComponent<ARSimulationActions>();
    return finishState;
}

// The four clips go to Common::Audio and none to the source, which gets only its loop flag and
// volume here. The pitch rises through the flow, from 261.63 Hz in the menu to 523.25 Hz, an
// octave higher, at the finish.
void BuildAudio(Engine::Scene& scene) {
    GameObject& object = scene.CreateGameObject("Audio");
    auto& source = object.AddComponent<Engine::AudioSource>();
    // A music clip lasts only 30 seconds; without looping, a longer phase of the game would fall
    // silent.
    source.isLooping = true;
    source.volume = 0.8F;
    auto& audio = object.AddComponent<Common::Audio>();
    audio.menuMusic = Music("MenuMusic", 261.63F);
    audio.scanningMusic = Music("ScanningMusic", 329.63F);
    audio.gameplayMusic = Music("GameplayMusic", 392.0F);
    audio.finishMusic = Music("FinishMusic", 523.25F);
}

// What Return and Escape press on each screen (by path below the canvas).
void SetKeyboardButtons(GameObject& canvas) {
    // One button at most per screen, so that a key press has a single meaning. CheckCornerScreen
    // is absent here and appears only in the cancel list: its corners are reached by walking, not
    // confirmed by a key.
    static constexpr const char* SUBMIT[] = {
        "SettingsScreen/ConfirmButton",    "HomeScreen/CreateGroupButton",
        "CreateGroupScreen/CreateButton",  "JoinGroupScreen/JoinButton",
        "GameInfoScreen/ContinueButton",   "WaitingScreen/PrepareButton",
        "ARWarningScreen/AgreeButton",     "SelectAreaScreen/ConfirmButton",
        "ConfirmAreaScreen/ConfirmButton", "ChallengeFinishedScreen/HomeButton",
    };
    // Screens without an entry have no button for Escape. ChallengeFinishedScreen/HomeButton is in
    // both lists, so either key leaves the results.
    static constexpr const char* CANCEL[] = {
        "CreateGroupScreen/HomeButton",       "JoinGroupScreen/HomeButton",
        "CheckCornerScreen/CancelButton",     "ConfirmAreaScreen/CancelButton",
        "ChallengeFinishedScreen/HomeButton", "WaitingScreen/LeaveButton",
    };
    // Covers both a missing object and an object without a Button: each logs the path and yields
    // null. A wrong entry therefore costs one shortcut and the scene is still built, unlike a
    // wrong path given to Child.
    const auto find = [&canvas](const char* path) -> Engine::UI::Button* {
        GameObject* object = canvas.FindChild(path);
        Engine::UI::Button* button =
            object != nullptr ? object->GetComponent<Engine::UI::Button>() : nullptr;
        if (button == nullptr) {
            Engine::Debug::LogWarning(std::string("No button for the keyboard at ") + path);
        }
        return button;
    };
    for (const char* path : SUBMIT) {
        if (Engine::UI::Button* button = find(path)) {
            button->IsSubmit = true;
        }
    }
    // Sets a second, separate flag: the results' home button keeps the IsSubmit it got in the loop
    // above.
    for (const char* path : CANCEL) {
        if (Engine::UI::Button* button = find(path)) {
            button->IsCancel = true;
        }
    }
}

// The player's and the group's name and the group key are sent as typed; the
// server takes no more than these many bytes of them, so the fields take no
// more either.
void LimitTextFields(GameObject& canvas) {
    // The limits count bytes of UTF-8, not characters. A name of 100 bytes holds 100 plain ASCII
    // letters but only 50 letters of two bytes each, such as "é". A key such as "#ABC123" takes
    // exactly its 7 bytes.
    const struct {
        const char* path;
        std::size_t byteLimit;
    } FIELDS[] = {
        {"SettingsScreen/NameInput", GameScene::NAME_BYTE_LIMIT},
        {"CreateGroupScreen/GroupNameInput", GameScene::NAME_BYTE_LIMIT},
        {"JoinGroupScreen/GroupKeyInput", GameScene::GROUP_KEY_BYTE_LIMIT},
    };
    for (const auto& [path, byteLimit] : FIELDS) {
        GameObject* object = canvas.FindChild(path);
        if (auto* field =
                object != nullptr ? object->GetComponent<Engine::UI::InputField>() : nullptr) {
            // Without this the field would accept more than the server takes. If the path is
            // wrong, the branch below only logs, and the field keeps the limit it was built with.
            field->ByteLimit = byteLimit;
        } else {
            Engine::Debug::LogWarning(std::string("No text field at ") + path);
        }
    }
}

// The order of the calls matters. The screens come first and the overlays after them, since what
// is built later covers what is there. The helpers that search by path run once the screens exist.
void BuildScreens(GameObject& canvas) {
    SettingsScreen& settings = ScreenBuilder::BuildSettingsScreen(canvas);
    // These go into the component, not into a label, because which of them applies is known only
    // while the game runs. The captions below are fixed and are written once.
    settings.connectingText = GameScene::CONNECTING_TEXT;
    settings.connectingFailedText = GameScene::CONNECTING_FAILED_TEXT;
    settings.versionOutOfDateText = GameScene::VERSION_OUT_OF_DATE_TEXT;
    settings.errorAudio = Alert("ErrorSound", 196.0F, 0.35F);
    SetTexts(settings.gameObject(), {{"TitleText", GameScene::GAME_TITLE},
                                     {"SubtitleText", GameScene::GAME_SUBTITLE},
                                     {"NameCaption", "Your name"},
                                     {"ConfirmButton/Label", "Connect"}});
    SetPlaceholder(settings.gameObject(), "NameInput", "User name");

    GameObject& connection = ScreenBuilder::BuildConnectionScreen(canvas).gameObject();
    SetTexts(connection, {{"NameCaption", "Your name"}, {"ConnectButton/Label", "Connect"}});
    SetPlaceholder(connection, "NameInput", "User name");

    HomeScreen& home = ScreenBuilder::BuildHomeScreen(canvas);
    home.challengeHoursColorCode = GameScene::CHALLENGE_HOURS_COLOR_CODE;
    home.eventNameColorCode = GameScene::EVENT_NAME_COLOR_CODE;
    SetTexts(home.gameObject(), {{"TitleText", GameScene::GAME_TITLE},
                                 {"EventCard/CaptionText", "The event"},
                                 {"JoinGroupButton/Label", "Join group"},
                                 {"CreateGroupButton/Label", "Create group"}});

    GameObject& create = ScreenBuilder::BuildCreateGroupScreen(canvas).gameObject();
    SetTexts(create, {{"TitleText", "Create a group"},
                      {"GroupNameCaption", "Group name"},
                      {"EventCaption", "Event"},
                      {"CreateButton/Label", "Create"},
                      {"HomeButton/Label", "Home"}});
    SetPlaceholder(create, "GroupNameInput", "Group name");
    GameObject& join = ScreenBuilder::BuildJoinGroupScreen(canvas).gameObject();
    SetTexts(join, {{"TitleText", "Join a group"},
                    {"GroupKeyCaption", "Group key"},
                    {"JoinButton/Label", "Join"},
                    {"HomeButton/Label", "Home"}});
    SetPlaceholder(join, "GroupKeyInput", "#KEY");

    GameObject& info = ScreenBuilder::BuildGameInfoScreen(canvas).gameObject();
    SetTexts(info, {{"TitleText", "How to play"},
                    {"InfoText", GameScene::GAME_INFO_TEXT},
                    {"ContinueButton/Label", "Continue"}});

    WaitingScreen& waiting = WaitingScreenBuilder::BuildWaitingScreen(canvas);
    waiting.challengeTextColorCode = GameScene::CHALLENGE_TEXT_COLOR_CODE;
    waiting.timeUpText = GameScene::TIME_UP_TEXT;
    waiting.allFlagsText = GameScene::ALL_FLAGS_REMOVED_TEXT;
    // The copy button's label is taken from the component's own copyText, so the button starts
    // with the same words the component holds. A new wording belongs in copyText, not here.
    SetTexts(waiting.gameObject(),
             {{"WaitForScanInfoContainer/InfoText", GameScene::WAIT_FOR_SCAN_TEXT},
              {"CopyKeyButton/Label", waiting.copyText},
              {"JoinCodeCard/JoinCaption", GameScene::JOIN_CODE_CAPTION},
              {"LeaveButton/Label", "Leave group"},
              {"PlayersCaption", "Players"},
              {"FlagsCaption", "Flags"},
              {"StateColumnCaption", "State"},
              {"FlagsColumnCaption", "Flags"},
              {"TimeColumnCaption", "Time"},
              {"PlayerList/LocalPlayer/YouText", "you"},
              {"PrepareButton/Label", "Scan play area"}});

    GameObject& arWarning = RunScreensBuilder::BuildARWarningScreen(canvas).gameObject();
    SetTexts(arWarning, {{"TitleText", "Stay safe"},
                         {"WarningText", GameScene::AR_WARNING_TEXT},
                         {"AgreeButton/Label", "I agree"}});
    GameObject& selectArea = RunScreensBuilder::BuildSelectAreaScreen(canvas).gameObject();
    SetTexts(selectArea, {{"InstructionText", GameScene::SELECT_AREA_TEXT},
                          {"SurfaceHint/HintText", GameScene::SURFACE_HINT_TEXT},
                          {"ConfirmButton/Label", "Confirm"},
                          {"ARUnavailable/InfoText", GameScene::AR_UNAVAILABLE_TEXT},
                          {"ARUnavailable/BackButton/Label", "Home"}});
    GameObject& checkCorner = RunScreensBuilder::BuildCheckCornerScreen(canvas).gameObject();
    SetTexts(checkCorner,
             {{"InstructionText", GameScene::CHECK_CORNER_TEXT}, {"CancelButton/Label", "Cancel"}});
    GameObject& confirmArea = RunScreensBuilder::BuildConfirmAreaScreen(canvas).gameObject();
    SetTexts(confirmArea, {{"InfoText", GameScene::CONFIRM_AREA_TEXT},
                           {"ConfirmButton/Label", "Confirm"},
                           {"CancelButton/Label", "Cancel"}});
    GameplayScreen& gameplay = RunScreensBuilder::BuildGameplayScreen(canvas);
    SetTexts(gameplay.gameObject(),
             {{"ProgressWidget/Success/SuccessText", GameScene::FLAG_REMOVED_TEXT},
              {"ProgressWidget/Progress/ProgressCaption", "Hold still at the flag"}});
    // The widget reference can be empty. In that case the duration keeps its default, and no
    // warning is logged.
    if (TargetProgressWidget* progress = gameplay.progressWidget.Get()) {
        progress->showSuccessDuration = 1.0F;
    }
    // Both outcomes get their titles now, since the screen is built once, long before the result
    // of a run is known.
    GameObject& results = ResultScreenBuilder::BuildChallengeFinishedScreen(canvas).gameObject();
    SetTexts(results, {{"Success/TitleText", GameScene::SUCCESS_TITLE_TEXT},
                       {"Success/TimeCaption", "Group time"},
                       {"Fail/TitleText", GameScene::FAIL_TITLE_TEXT},
                       {"GroupFlagsCaption", "Flags"},
                       {"MembersCard/MembersHeader/NameText", "Players"},
                       {"MembersCard/MembersHeader/FlagsText", "Flags"},
                       {"MembersCard/MembersHeader/TimeText", "Time"},
                       {"HighscoresTitle", "High scores"},
                       {"HomeButton/Label", "Home"}});

    // Drawn over the screens.
    RunScreensBuilder::BuildCountdownPopUp(canvas);
    // One text for each kind of failure, kept in the overlay until it is needed. The sound differs
    // in pitch from the settings screen's error, 293.66 Hz against 196 Hz.
    WarningOverlay& overlay = ScreenBuilder::BuildWarningOverlay(canvas);
    overlay.noConnectionWarning = GameScene::NO_CONNECTION_WARNING;
    overlay.invalidGroupKeyWarning = GameScene::INVALID_GROUP_KEY_WARNING;
    overlay.duplicateGroupNameWarning = GameScene::DUPLICATE_GROUP_NAME_WARNING;
    overlay.noSelectedEventWarning = GameScene::NO_SELECTED_EVENT_WARNING;
    overlay.groupIsFullWarning = GameScene::GROUP_IS_FULL_WARNING;
    overlay.somethingWentWrongWarning = GameScene::SOMETHING_WENT_WRONG_WARNING;
    overlay.groupLostWarning = GameScene::GROUP_LOST_WARNING;
    overlay.warningAudio = Alert("WarningSound", 293.66F, 0.25F);
    // This call and the next find their widgets by path, so they must follow the screens. Run
    // earlier, they would find nothing, log a warning for each path and leave keys and limits
    // unset.
    SetKeyboardButtons(canvas);
    LimitTextFields(canvas);
    GuidanceOverlay& guidance = GuidanceOverlay::Build(canvas);
    SetChildText(guidance.gameObject(), "TrackingPanel/TrackingText",
                 GameScene::TRACKING_LOST_TEXT);
    // Asked once, while the scene is built: a later change of platform would not change these
    // hints. Other platforms keep the overlay's own defaults.
    if (ARPlatform::IsDesktop()) {
        guidance.raiseHint = GameScene::DESKTOP_RAISE_HINT;
        guidance.lowerHint = GameScene::DESKTOP_LOWER_HINT;
    }
}

// Over everything, the connection's banner included.
void BuildControlsHelp(GameObject& canvas) {
    // Gives the help the texts for all three kinds of input, whatever the platform, so that it has
    // the right ones if the input in use turns out to differ from the default.
    ControlsHelp& help = ControlsHelp::Build(canvas);
    // Touch is never the starting choice: a desktop starts with the keyboard, everything else with
    // the phone's camera.
    help.defaultInput =
        ARPlatform::IsDesktop() ? ControlsHelp::Input::Keyboard : ControlsHelp::Input::PhoneCamera;
    // The order within the braces counts: the short line first, then the long help. Both are
    // strings, so swapping them would still compile.
    help.keyboardTexts = {std::string(GameScene::KEYBOARD_CONTROLS_LINE),
                          std::string(GameScene::KEYBOARD_CONTROLS_HELP)};
    help.touchTexts = {std::string(GameScene::TOUCH_CONTROLS_LINE),
                       std::string(GameScene::TOUCH_CONTROLS_HELP)};
    help.phoneCameraTexts = {std::string(GameScene::CAMERA_CONTROLS_LINE),
                             std::string(GameScene::CAMERA_CONTROLS_HELP)};
    SetTexts(help.gameObject(),
             {{"Panel/Card/TitleText", "Controls"}, {"Panel/Card/CloseButton/Label", "Close"}});
    // BuildScreens gives these two buttons no caption. Their labels are handed to the help
    // instead, which has the one-line text for each kind of input.
    for (const char* path :
         {"SelectAreaScreen/ControlsButton", "CheckCornerScreen/ControlsButton"}) {
        GameObject& button = Child(canvas, path);
        help.controlLines.emplace_back(*Child(button, "Label").GetComponent<Engine::UI::Text>());
        // The handler holds an ObjectRef, not a plain reference, because the button could outlive
        // the help. Get() then returns null and the click does nothing.
        button.GetComponent<Engine::UI::Button>()->onClick.Add(
            [live = Engine::ObjectRef<ControlsHelp>(help)] {
                if (ControlsHelp* shown = live.Get()) {
                    shown->Open();
                }
            });
    }
}

} // namespace

// An exception from one of the helpers leaves the scene half built, so a caller that catches it
// should not go on to use the scene.
void GameScene::Build(Engine::Scene& scene) {
    ChallengeFinishedState& finishState = BuildStateMachine(scene);
    // The state only points to the effect; the scene owns it.
    finishState.finishEffect = &BuildFinishEffect(scene);
    BuildAudio(scene);
    scene.CreateGameObject("RunData").AddComponent<RunData>();

    GameObject& canvas = scene.CreateGameObject(std::string(CANVAS));
    canvas.AddComponent<Engine::UI::Canvas>();
    canvas.AddComponent<Engine::UI::RectTransform>().Stretch();
    BuildScreens(canvas);
    canvas.AddComponent<ARScreenLinks>();
    // This is the connection added in BuildStateMachine, so that call has to come first. If none
    // is found, the indicator is not built at all and the rest of the scene is unaffected.
    if (auto* connection = scene.FindObjectOfType<ClientConnection>(true)) {
        ConnectionIndicator& indicator = ConnectionIndicator::Build(canvas);
        // The text names Scan, Join and Create, which are the three buttons listed below. Change
        // the list and the text together.
        indicator.reasonText = GameScene::SERVER_ACTIONS_WAIT_TEXT;
        // The buttons whose action is a request to the server.
        for (const char* path : {"WaitingScreen/PrepareButton", "CreateGroupScreen/CreateButton",
                                 "JoinGroupScreen/JoinButton"}) {
            GameObject* object = canvas.FindChild(path);
            if (auto* button =
                    object != nullptr ? object->GetComponent<Engine::UI::Button>() : nullptr) {
                // The list is filled before LinkConnectionIndicator runs, so the link starts with
                // an indicator that already knows its buttons. A button that is not found is
                // logged and left out.
                indicator.serverActions.emplace_back(*button);
            } else {
                Engine::Debug::LogWarning(std::string("No server action at ") + path);
            }
        }
        LinkConnectionIndicator(indicator, *connection);
    }
    // Must follow BuildScreens: it looks up the controls buttons of two screens and throws if one
    // is absent.
    BuildControlsHelp(canvas);
    // Last: it registers and hides the screens below it when it awakes.
    canvas.AddComponent<ScreenStateMachine>();
}

#include "LobbyTestSupport.h"

#include "common/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "flow/ChallengeFinishedState.h"
#include "flow/GameInitializer.h"
#include "flow/WaitForScanningState.h"
#include "group/GroupConnection.h"
#include "group/Persistence.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "screens/ResultScreenBuilder.h"
#include "screens/ScreenBuilder.h"
#include "screens/ScreenStateMachine.h"
#include "screens/SettingsScreen.h"
#include "screens/WarningOverlay.h"

namespace FlowTests {

LobbyFixture::LobbyFixture()
    : LobbyFixture(Options{}) {}

LobbyFixture::LobbyFixture(Options options)
    : SceneFixture(1.0 / 60.0, options.port)
    , prefs(std::make_unique<Engine::PlayerPrefs>(options.settingsFile)) {
    Persistence::UseStore(prefs.get());
    game->AddComponent<SettingsState>();
    game->AddComponent<GroupConnectionState>();
    game->AddComponent<WaitForScanningState>();
    game->AddComponent<ChallengeFinishedState>();
    game->AddComponent<GameInitializer>().SetFirstState<SettingsState>();
    connection = &game->AddComponent<ClientConnection>();
    game->AddComponent<GroupConnection>();

    Engine::GameObject& audioObject = scene->CreateGameObject("Audio");
    audioObject.AddComponent<Engine::AudioSource>();
    audioObject.AddComponent<Common::Audio>().menuMusic =
        Engine::AudioClip::Create("menu music", 10.0F);

    Engine::GameObject& canvas = scene->CreateGameObject("Canvas");
    canvas.AddComponent<Engine::UI::Canvas>();
    canvas.AddComponent<Engine::UI::RectTransform>().Stretch();
    SettingsScreen& settings = ScreenBuilder::BuildSettingsScreen(canvas);
    settings.connectingText = CONNECTING;
    settings.connectingFailedText = CONNECTING_FAILED;
    settings.versionOutOfDateText = VERSION_OUT_OF_DATE;
    ScreenBuilder::BuildHomeScreen(canvas);
    ScreenBuilder::BuildCreateGroupScreen(canvas);
    ScreenBuilder::BuildJoinGroupScreen(canvas);
    ScreenBuilder::BuildGameInfoScreen(canvas);
    ResultScreenBuilder::BuildChallengeFinishedScreen(canvas);
    WarningOverlay& overlay = ScreenBuilder::BuildWarningOverlay(canvas);
    overlay.noConnectionWarning = "NoConnection";
    overlay.invalidGroupKeyWarning = "InvalidGroupKey";
    overlay.duplicateGroupNameWarning = "DuplicateGroupName";
    overlay.noSelectedEventWarning = "NoSelectedEvent";
    overlay.groupIsFullWarning = "GroupIsFull";
    overlay.somethingWentWrongWarning = "Other";
    overlay.groupLostWarning = "GroupLost";
    overlay.warningAudio = Engine::AudioClip::Create(WARNING_SOUND, 0.2F);
    canvas.AddComponent<ScreenStateMachine>();

    scene->FinishBuilding();
    RunFrames(1);
}

LobbyFixture::~LobbyFixture() {
    scene.reset(); // before the store its components use
    // The store is a member and is destroyed after this body, so the pointer handed to Persistence
    // must be cleared here or it would dangle.
    Persistence::UseStore(nullptr);
}

bool LobbyFixture::ConnectToLobby(std::string_view name) {
    // The steps short-circuit: a failed Type or Click ends the attempt before the wait for a sent
    // packet begins.
    if (!Type("Canvas/SettingsScreen/NameInput", name) ||
        !Click("Canvas/SettingsScreen/ConfirmButton") || !WaitForSent(1)) {
        return false;
    }
    Answer(NorvanePacketLibrary::Packets::ServerSuccessMessagePacket("welcome"));
    // The state is checked first, so a connection that did not lead into the lobby returns false
    // without waiting for a second packet.
    return machine->StateIsActive<GroupConnectionState>() && WaitForSent(2);
}

} // namespace FlowTests

/*
 * Builds a scene that plays the run from the waiting room to the results against a scripted
 * loopback server, and drives it for tests. The constructor adds the states, audio and screens,
 * and returns only once client and server are connected. EnterScanning then brings the machine
 * into ScanningState, and ScanArea goes on from there to WaitForGameStartState, so a test calls
 * them in that order. The rejoin helpers can cut the connection and answer the client's next
 * request to join. Pose input, AR simulation, platform and audio log are static state that
 * outlives a fixture, which is why construction and destruction reset them.
 */
#include "RunTestSupport.h"

#include "ar/ARPlatform.h"
#include "common/Audio.h"
#include "engine/ar/ARPoseInput.h"
#include "engine/ar/ARSimulation.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioLog.h"
#include "engine/audio/AudioSource.h"
#include "engine/automation/AutomationHooks.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "flow/ChallengeFinishedState.h"
#include "flow/GameplayState.h"
#include "flow/GroupConnectionState.h"
#include "flow/ScanningState.h"
#include "flow/WaitForGameStartState.h"
#include "flow/WaitForScanningState.h"
#include "group/GroupConnection.h"
#include "group/RunData.h"
#include "protocol/objects/Vector2.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "scenes/ARScreenLinks.h"
#include "scenes/ArTemplates.h"
#include "scenes/GameAutomationHooks.h"
#include "screens/GuidanceOverlay.h"
#include "screens/ResultScreenBuilder.h"
#include "screens/RunScreensBuilder.h"
#include "screens/ScreenBuilder.h"
#include "screens/ScreenStateMachine.h"
#include "screens/WaitingScreenBuilder.h"
#include "screens/WarningOverlay.h"

#include <stdexcept>

namespace FlowTests {

using NorvanePacketLibrary::Packets::BasePacket;
using NorvanePacketLibrary::Packets::GroupInformationPacket;
using NorvanePacketLibrary::Packets::GroupMemberStatePacket;
using NorvanePacketLibrary::Packets::PlayerState;

// Port 0 makes the base class aim the client at its own TestServer. Throws when the connection
// does not come up within RunUntil's default of 5 s of real time.
RunFixture::RunFixture(ARPlatform::Kind platform)
    : SceneFixture(RUN_FRAME_SECONDS, 0) {
    // Pose and platform are set before the first component is added, so that no component is built
    // under an earlier test's values.
    Engine::ARPoseInput::Clear();
    ARPlatform::Set(platform);
    game->AddComponent<GroupConnectionState>();
    game->AddComponent<WaitForScanningState>();
    // Only the builder's address is stored here; nothing in this constructor calls it.
    game->AddComponent<ScanningState>().arTemplate = &ArTemplates::BuildArRig;
    game->AddComponent<WaitForGameStartState>();
    game->AddComponent<GameplayState>();
    auto& finishState = game->AddComponent<ChallengeFinishedState>();
    connection = &game->AddComponent<ClientConnection>();
    game->AddComponent<GroupConnection>();
    game->AddComponent<GameAutomationHooks>();

    Engine::GameObject& audioObject = scene->CreateGameObject("Audio");
    audioObject.AddComponent<Engine::AudioSource>();
    auto& audio = audioObject.AddComponent<Common::Audio>();
    // TakeMusic reports clips by these names, so each of the four must stay distinct for a test to
    // tell which music started.
    audio.menuMusic = Engine::AudioClip::Create(MENU_MUSIC, 10.0F);
    audio.scanningMusic = Engine::AudioClip::Create(SCANNING_MUSIC, 10.0F);
    audio.gameplayMusic = Engine::AudioClip::Create(GAMEPLAY_MUSIC, 10.0F);
    audio.finishMusic = Engine::AudioClip::Create(FINISH_MUSIC, 10.0F);
    scene->CreateGameObject("RunData").AddComponent<RunData>();
    finishState.finishEffect =
        &scene->CreateGameObject("FinishEffect").AddComponent<Engine::ParticleSystem>();

    Engine::GameObject& canvas = scene->CreateGameObject("Canvas");
    canvas.AddComponent<Engine::UI::Canvas>();
    canvas.AddComponent<Engine::UI::RectTransform>().Stretch();
    ScreenBuilder::BuildHomeScreen(canvas);
    WaitingScreenBuilder::BuildWaitingScreen(canvas);
    RunScreensBuilder::BuildARWarningScreen(canvas);
    RunScreensBuilder::BuildSelectAreaScreen(canvas);
    RunScreensBuilder::BuildCheckCornerScreen(canvas);
    RunScreensBuilder::BuildConfirmAreaScreen(canvas);
    RunScreensBuilder::BuildGameplayScreen(canvas);
    ResultScreenBuilder::BuildChallengeFinishedScreen(canvas);
    RunScreensBuilder::BuildCountdownPopUp(canvas);
    GuidanceOverlay::Build(canvas);
    ScreenBuilder::BuildWarningOverlay(canvas).groupLostWarning = GROUP_LOST;
    canvas.AddComponent<ARScreenLinks>();
    canvas.AddComponent<ScreenStateMachine>();

    scene->FinishBuilding();
    connection->Client().ConnectAsync();
    // The client can count itself as connected before the server has accepted, so both sides are
    // awaited. The server is asked only after the client's side holds.
    if (!RunUntil([this] { return connection->IsConnected(); }) || !server.WaitForAccepts(1)) {
        throw std::runtime_error("the client did not connect to the scripted server");
    }
    // One more frame runs before the log is cleared, so that music started while the scene came up
    // does not appear in a test's first TakeMusic.
    RunFrames(1);
    Engine::AudioLog::Clear();
}

// Runs before the base destructor, whose own scene.reset() then finds an empty pointer and does
// nothing. The platform returns to Mobile, the constructor's default.
RunFixture::~RunFixture() {
    scene.reset(); // before the platform its components use
    Engine::ARPoseInput::Clear();
    Engine::ARSimulation::Reset();
    ARPlatform::Set(ARPlatform::Kind::Mobile);
}

// Makes a new packet and new player models on each call, so a caller may change its result without
// touching another's. The local player must stay first in the list: CutAndRejoin edits the front
// entry.
std::shared_ptr<GroupInformationPacket> RunFixture::GroupInfo() {
    const std::vector<std::shared_ptr<GroupInformationPacket::PlayerModel>> players{
        std::make_shared<GroupInformationPacket::PlayerModel>("Ada", LOCAL_ID, 1,
                                                              PlayerState::Idle),
        std::make_shared<GroupInformationPacket::PlayerModel>("Grace", OTHER_ID, 2,
                                                              PlayerState::Idle),
    };
    // The corner coordinates in ScanArea are worked out from this 3 by 2 area and must change with
    // it.
    return std::make_shared<GroupInformationPacket>(
        "Runners", "ABCD", TARGET_GOAL, 300.0F, players, 0, 0.0F, LOCAL_ID,
        std::make_shared<NorvanePacketLibrary::Packets::Objects::Vector2>(3.0F, 2.0F));
}

std::vector<Bytes> RunFixture::CutAndAnswerRejoin(const BasePacket& answer) {
    // Drops what was sent before the cut, so that an earlier join request cannot be taken for the
    // rejoin.
    TakeSent();
    server.CloseConnections();
    constexpr std::uint8_t JOIN_GROUP_REQUEST_ID = 4;
    bool isRejoinSent = false;
    std::vector<Bytes> afterRejoin;
    // Sorts new frames around the rejoin request, which is itself left out of the result. If a
    // batch holds frames whose third bytes are 11, 4 and 12, the first is dropped, the second sets
    // the flag and the third is kept. Bytes 0 and 1 hold the size, so the id begins at byte 2;
    // at(2) cannot throw because SplitFrames yields no frame shorter than 4 bytes.
    const auto collect = [&] {
        for (Bytes& frame : TakeSent()) {
            if (isRejoinSent) {
                afterRejoin.push_back(std::move(frame));
            } else {
                isRejoinSent = frame.at(2) == JOIN_GROUP_REQUEST_ID;
            }
        }
        return isRejoinSent;
    };
    if (!RunUntil(collect)) {
        throw std::runtime_error("the client sent no rejoin request");
    }
    Answer(answer);
    // The condition never holds, so this runs frames for the full 300 ms; the false it returns is
    // expected. The last collect then picks up what arrived meanwhile.
    RunUntil([] { return false; }, std::chrono::milliseconds(300));
    collect();
    return afterRejoin;
}

std::vector<Bytes> RunFixture::CutAndRejoin(PlayerState localState) {
    const auto info = GroupInfo();
    // The front player is the local one, and the packet is this call's own.
    info->PlayerData->front()->State = localState;
    return CutAndAnswerRejoin(*info);
}

std::vector<Bytes> RunFixture::CutAndRefuseRejoin() {
    return CutAndAnswerRejoin(NorvanePacketLibrary::Packets::ServerFailMessagePacket(
        NorvanePacketLibrary::Packets::ServerFailMessagePacket::FailMessage::InvalidRequest,
        "no place kept"));
}

// Needs a connected client and throws at the step that fails, so a test that gets past it can rely
// on ScanningState being current.
void RunFixture::EnterScanning() {
    const auto info = GroupInfo();
    RunData& runData = RunData::Instance();
    runData.TargetGoal = info->TargetCount;
    runData.PlayerID = info->LocalPlayerIdentifier;
    runData.TimeLimit = info->TimeLimit;
    machine->StartState<WaitForScanningState>(
        std::make_shared<WaitForScanningState::WaitForScanningStateData>(info), true);
    RunFrames(1);
    if (!Click("Canvas/WaitingScreen/PrepareButton")) {
        throw std::runtime_error("the scan button could not be pressed");
    }
    RunFrames(1);
    // It is the server's echo for LOCAL_ID, not the click alone, that is expected to change the
    // state. Answer runs a further frame after the dispatch, before the check below.
    Answer(GroupMemberStatePacket(PlayerState::Scanning, LOCAL_ID));
    if (!machine->StateIsActive<ScanningState>()) {
        throw std::runtime_error("the scan echo did not lead to ScanningState");
    }
}

// Returns false at the first step that fails and leaves the game there. Pass isFirstScan as false
// when the AR warning is not shown, as its button is then not pressed.
bool RunFixture::ScanArea(bool isFirstScan, ScanStep until) {
    if (isFirstScan && !Click("Canvas/ARWarningScreen/AgreeButton")) {
        return false;
    }
    // Placement aims from the standing start at the floor 2 m ahead; the
    // 3 m × 2 m area then lies from z = 1 to z = 3, x from −1.5 to 1.5.
    SetPose({0.0F, ArTemplates::CAMERA_HEIGHT, 0.0F},
            {0.0F, -ArTemplates::CAMERA_HEIGHT, ArTemplates::CAMERA_AIM_DISTANCE});
    // 120 frames of 1/64 s give the placement 1.875 s of game time.
    if (!RunFramesUntil([this] { return IsShown("Canvas/SelectAreaScreen/ConfirmButton"); }, 120)) {
        return false;
    }
    if (until == ScanStep::AreaPlaced) {
        return true;
    }
    if (!Click("Canvas/SelectAreaScreen/ConfirmButton")) {
        return false;
    }
    RunFrames(1);
    if (until == ScanStep::CornerWalk) {
        return true;
    }
    // The centre lies 2 m ahead, so a depth of 2 gives z = 2 ± 1 and a width of 3 gives x = ±1.5.
    // Each corner is held for two frames, and the screen is checked only after the fourth.
    for (const Engine::Vector3 corner :
         {Engine::Vector3{-1.5F, 1.2F, 1.0F}, Engine::Vector3{-1.5F, 1.2F, 3.0F},
          Engine::Vector3{1.5F, 1.2F, 1.0F}, Engine::Vector3{1.5F, 1.2F, 3.0F}}) {
        SetPose(corner);
        RunFrames(2);
    }
    if (ActiveScreen() != "ConfirmAreaScreen") {
        return false;
    }
    if (until == ScanStep::CornersReached) {
        return true;
    }
    if (!Click("Canvas/ConfirmAreaScreen/ConfirmButton")) {
        return false;
    }
    RunFrames(1);
    return machine->StateIsActive<WaitForGameStartState>();
}

// Throws when no hook is registered, since a pose that went nowhere would only show up later as a
// scan that fails.
void RunFixture::SetPose(Engine::Vector3 position, Engine::Vector3 forward) {
    const Engine::Automation::PoseTarget& target = Engine::Automation::CurrentPoseTarget();
    if (!target) {
        throw std::runtime_error("the game registered no pose target");
    }
    target(position, forward);
}

// Takes entries of the other kinds out of the log as well, so a test that needs those must read
// the log before calling this.
std::vector<std::string> RunFixture::TakeMusic() {
    std::vector<std::string> names;
    for (const Engine::AudioLogEntry& entry : Engine::AudioLog::TakeEntries()) {
        if (entry.Kind == Engine::AudioPlayKind::Main) {
            names.push_back(entry.ClipName);
        }
    }
    return names;
}

} // namespace FlowTests

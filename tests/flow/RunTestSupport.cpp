#include "RunTestSupport.h"

#include "ar/ARPlatform.h"
#include "ar/ArTemplates.h"
#include "common/Audio.h"
#include "engine/Culture.h"
#include "engine/Screen.h"
#include "engine/ar/ARPoseInput.h"
#include "engine/ar/ARSimulation.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioLog.h"
#include "engine/audio/AudioSource.h"
#include "engine/automation/AutomationHooks.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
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
#include "scenes/ARScreenLinks.h"
#include "scenes/GameAutomationHooks.h"
#include "screens/GameScreen.h"
#include "screens/ResultScreenBuilder.h"
#include "screens/RunScreensBuilder.h"
#include "screens/ScreenBuilder.h"
#include "screens/ScreenStateMachine.h"
#include "screens/WaitingScreenBuilder.h"
#include "screens/WarningOverlay.h"

#include <stdexcept>
#include <thread>

namespace FlowTests {

using NorvanePacketLibrary::Packets::BasePacket;
using NorvanePacketLibrary::Packets::GroupInformationPacket;
using NorvanePacketLibrary::Packets::GroupMemberStatePacket;
using NorvanePacketLibrary::Packets::PlayerState;

RunFixture::RunFixture(ARPlatform::Kind platform)
    : capture(std::make_shared<Engine::CaptureLogSink>()) {
    Engine::Debug::AddSink(capture);
    Engine::Culture::SetCurrent(Engine::Culture::Invariant());
    Engine::Screen::SetSize(Engine::Screen::DEFAULT_WIDTH, Engine::Screen::DEFAULT_HEIGHT);
    Engine::AudioLog::Clear();
    Engine::ARPoseInput::Clear();
    ARPlatform::Set(platform);
    ClientConnection::SetEndpointOverride("127.0.0.1", server.Port());

    scene = std::make_unique<Engine::Scene>();
    loop = std::make_unique<Engine::FrameLoop>(
        *scene, std::make_unique<Engine::VirtualTimeSource>(RUN_FRAME_SECONDS));
    scene->MakeCurrent();

    game = &scene->CreateGameObject("Game");
    machine = &game->AddComponent<GameStateMachine>();
    game->AddComponent<GroupConnectionState>();
    game->AddComponent<WaitForScanningState>();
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
    RunScreensBuilder::BuildTrackingLostHint(canvas);
    ScreenBuilder::BuildWarningOverlay(canvas);
    canvas.AddComponent<ARScreenLinks>();
    canvas.AddComponent<ScreenStateMachine>();

    scene->FinishBuilding();
    connection->Client().ConnectAsync();
    if (!RunUntil([this] { return connection->IsConnected(); }) || !server.WaitForAccepts(1)) {
        throw std::runtime_error("the client did not connect to the scripted server");
    }
    RunFrames(1);
    Engine::AudioLog::Clear();
}

RunFixture::~RunFixture() {
    scene.reset(); // the client goes with its component
    ClientConnection::ClearEndpointOverride();
    Engine::ARPoseInput::Clear();
    Engine::ARSimulation::Reset();
    ARPlatform::Set(ARPlatform::Kind::Mobile);
    Engine::Culture::ResetCurrent();
    Engine::Debug::RemoveSink(capture);
}

void RunFixture::RunFrames(int count) {
    for (int i = 0; i < count; ++i) {
        loop->RunFrame();
    }
}

bool RunFixture::RunFramesUntil(const std::function<bool()>& condition, int frames) {
    for (int i = 0; i < frames; ++i) {
        loop->RunFrame();
        if (condition()) {
            return true;
        }
    }
    return false;
}

bool RunFixture::RunUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        loop->RunFrame();
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::vector<Bytes> RunFixture::TakeSent() {
    // Sends are queued on the client's I/O thread; give them a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<Bytes> all = SplitFrames(server.Received());
    std::vector<Bytes> fresh(all.begin() + static_cast<std::ptrdiff_t>(sentTaken), all.end());
    sentTaken = all.size();
    return fresh;
}

void RunFixture::Answer(const BasePacket& packet) {
    // A probe listener after the others of the id: once it has run, so have
    // they. Its owner is the machine, which registers nothing of its own.
    const auto key = static_cast<NorvanePacketLibrary::Packets::Packets>(packet.Id);
    bool isDispatched = false;
    connection->WaitForServerPacket<BasePacket>(
        key, machine, [&isDispatched](const std::shared_ptr<BasePacket>&) { isDispatched = true; });
    server.Send(Frame(packet));
    const bool wasDispatched = RunUntil([&] { return isDispatched; });
    connection->StopReceivingServerPacket(key, machine);
    if (!wasDispatched) {
        throw std::runtime_error("the client did not receive packet " + std::to_string(packet.Id));
    }
    RunFrames(1);
}

std::shared_ptr<GroupInformationPacket> RunFixture::GroupInfo() {
    const std::vector<std::shared_ptr<GroupInformationPacket::PlayerModel>> players{
        std::make_shared<GroupInformationPacket::PlayerModel>("Ada", LOCAL_ID, 1,
                                                              PlayerState::Idle),
        std::make_shared<GroupInformationPacket::PlayerModel>("Grace", OTHER_ID, 2,
                                                              PlayerState::Idle),
    };
    return std::make_shared<GroupInformationPacket>(
        "Runners", "ABCD", TARGET_GOAL, 300.0F, players, 0, 0.0F, LOCAL_ID,
        std::make_shared<NorvanePacketLibrary::Packets::Objects::Vector2>(3.0F, 2.0F));
}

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
    Answer(GroupMemberStatePacket(PlayerState::Scanning, LOCAL_ID));
    if (!machine->StateIsActive<ScanningState>()) {
        throw std::runtime_error("the scan echo did not lead to ScanningState");
    }
}

bool RunFixture::ScanArea(bool isFirstScan) {
    if (isFirstScan && !Click("Canvas/ARWarningScreen/AgreeButton")) {
        return false;
    }
    // Placement aims from the standing start at the floor 2 m ahead; the
    // 3 m × 2 m area then lies from z = 1 to z = 3, x from −1.5 to 1.5.
    SetPose({0.0F, ArTemplates::CAMERA_HEIGHT, 0.0F},
            {0.0F, -ArTemplates::CAMERA_HEIGHT, ArTemplates::CAMERA_AIM_DISTANCE});
    if (!RunFramesUntil([this] { return IsShown("Canvas/SelectAreaScreen/ConfirmButton"); }, 120) ||
        !Click("Canvas/SelectAreaScreen/ConfirmButton")) {
        return false;
    }
    RunFrames(1);
    for (const Engine::Vector3 corner :
         {Engine::Vector3{-1.5F, 1.2F, 1.0F}, Engine::Vector3{-1.5F, 1.2F, 3.0F},
          Engine::Vector3{1.5F, 1.2F, 1.0F}, Engine::Vector3{1.5F, 1.2F, 3.0F}}) {
        SetPose(corner);
        RunFrames(2);
    }
    if (ActiveScreen() != "ConfirmAreaScreen" || !Click("Canvas/ConfirmAreaScreen/ConfirmButton")) {
        return false;
    }
    RunFrames(1);
    return machine->StateIsActive<WaitForGameStartState>();
}

void RunFixture::SetPose(Engine::Vector3 position, Engine::Vector3 forward) {
    const Engine::Automation::PoseTarget& target = Engine::Automation::CurrentPoseTarget();
    if (!target) {
        throw std::runtime_error("the game registered no pose target");
    }
    target(position, forward);
}

Engine::GameObject& RunFixture::Object(std::string_view path) const {
    Engine::GameObject* object = scene->Find(path);
    if (object == nullptr) {
        throw std::runtime_error("no object at " + std::string(path));
    }
    return *object;
}

bool RunFixture::Click(std::string_view path) {
    auto* button = Object(path).GetComponent<Engine::UI::Button>();
    return button != nullptr && button->Click();
}

std::string RunFixture::Text(std::string_view path) const {
    auto* text = Object(path).GetComponent<Engine::UI::Text>();
    return text != nullptr ? text->text() : std::string();
}

bool RunFixture::IsShown(std::string_view path) const {
    return Object(path).activeInHierarchy();
}

std::string RunFixture::ActiveScreen() const {
    const auto active = ScreenStateMachine::ActiveScreenState();
    return active && active->screen() != nullptr ? active->screen()->TypeName() : std::string();
}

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

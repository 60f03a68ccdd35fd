#include "LobbyTestSupport.h"

#include "common/Audio.h"
#include "engine/Culture.h"
#include "engine/Screen.h"
#include "engine/TimeSource.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioLog.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/GameInitializer.h"
#include "flow/WaitForScanningState.h"
#include "group/GroupConnection.h"
#include "group/Persistence.h"
#include "protocol/packets/PacketSender.h"
#include "screens/GameScreen.h"
#include "screens/ScreenBuilder.h"
#include "screens/ScreenStateMachine.h"
#include "screens/SettingsScreen.h"
#include "screens/WarningOverlay.h"

#include <stdexcept>
#include <thread>

namespace FlowTests {

using NorvanePacketLibrary::Packets::BasePacket;
using NorvanePacketLibrary::Packets::PacketSender;

Bytes Frame(const BasePacket& packet) {
    std::uint16_t size = 0;
    Bytes bytes = PacketSender::ToByteArray(packet, size);
    bytes.resize(size);
    return bytes;
}

std::vector<Bytes> SplitFrames(const Bytes& bytes) {
    std::vector<Bytes> frames;
    std::size_t at = 0;
    while (at + 2 <= bytes.size()) {
        const std::size_t size = bytes[at] | (static_cast<std::size_t>(bytes[at + 1]) << 8);
        if (size < 4 || at + size > bytes.size()) {
            break;
        }
        frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return frames;
}

LobbyFixture::LobbyFixture()
    : LobbyFixture(Options{}) {}

LobbyFixture::LobbyFixture(Options options)
    : capture(std::make_shared<Engine::CaptureLogSink>()) {
    Engine::Debug::AddSink(capture);
    prefs = std::make_unique<Engine::PlayerPrefs>(options.settingsFile);
    Engine::Culture::SetCurrent(Engine::Culture::Invariant());
    Engine::Screen::SetSize(Engine::Screen::DEFAULT_WIDTH, Engine::Screen::DEFAULT_HEIGHT);
    Engine::AudioLog::Clear();
    Persistence::UseStore(prefs.get());
    ClientConnection::SetEndpointOverride("127.0.0.1",
                                          options.port != 0 ? options.port : server.Port());

    scene = std::make_unique<Engine::Scene>();
    loop = std::make_unique<Engine::FrameLoop>(
        *scene, std::make_unique<Engine::VirtualTimeSource>(1.0 / 60.0));
    scene->MakeCurrent();

    game = &scene->CreateGameObject("Game");
    machine = &game->AddComponent<GameStateMachine>();
    game->AddComponent<SettingsState>();
    game->AddComponent<GroupConnectionState>();
    game->AddComponent<WaitForScanningState>();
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
    WarningOverlay& overlay = ScreenBuilder::BuildWarningOverlay(canvas);
    overlay.noConnectionWarning = "NoConnection";
    overlay.invalidGroupKeyWarning = "InvalidGroupKey";
    overlay.duplicateGroupNameWarning = "DuplicateGroupName";
    overlay.noSelectedEventWarning = "NoSelectedEvent";
    overlay.groupIsFullWarning = "GroupIsFull";
    overlay.somethingWentWrongWarning = "Other";
    overlay.warningAudio = Engine::AudioClip::Create(WARNING_SOUND, 0.2F);
    canvas.AddComponent<ScreenStateMachine>();

    scene->FinishBuilding();
    RunFrames(1);
}

LobbyFixture::~LobbyFixture() {
    scene.reset(); // the client goes with its component
    ClientConnection::ClearEndpointOverride();
    Persistence::UseStore(nullptr);
    Engine::Culture::ResetCurrent();
    Engine::Debug::RemoveSink(capture);
}

void LobbyFixture::RunFrames(int count) {
    for (int i = 0; i < count; ++i) {
        loop->RunFrame();
    }
}

bool LobbyFixture::RunUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        loop->RunFrame();
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

void LobbyFixture::RunFor(std::chrono::milliseconds duration) {
    RunUntil([] { return false; }, duration);
}

bool LobbyFixture::WaitForSent(std::size_t count) {
    return RunUntil([&] { return Sent().size() >= count; });
}

void LobbyFixture::Answer(const BasePacket& packet) {
    // A probe listener after the states' own: once it has run, so have they.
    // Its owner is the machine, which registers nothing of its own.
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

Engine::GameObject& LobbyFixture::Object(std::string_view path) const {
    Engine::GameObject* object = scene->Find(path);
    if (object == nullptr) {
        throw std::runtime_error("no object at " + std::string(path));
    }
    return *object;
}

bool LobbyFixture::Click(std::string_view path) {
    return Widget<Engine::UI::Button>(path).Click();
}

bool LobbyFixture::Type(std::string_view path, std::string_view text) {
    return Widget<Engine::UI::InputField>(path).SetTextAsTyped(text);
}

std::string LobbyFixture::Text(std::string_view path) const {
    return Widget<Engine::UI::Text>(path).text();
}

bool LobbyFixture::IsShown(std::string_view path) const {
    return Object(path).activeInHierarchy();
}

std::string LobbyFixture::ActiveScreen() const {
    const auto active = ScreenStateMachine::ActiveScreenState();
    return active && active->screen() != nullptr ? active->screen()->TypeName() : std::string();
}

bool LobbyFixture::ConnectToLobby(std::string_view name) {
    if (!Type("Canvas/SettingsScreen/NameInput", name) ||
        !Click("Canvas/SettingsScreen/ConfirmButton") || !WaitForSent(1)) {
        return false;
    }
    Answer(NorvanePacketLibrary::Packets::ServerSuccessMessagePacket("welcome"));
    return machine->StateIsActive<GroupConnectionState>() && WaitForSent(2);
}

} // namespace FlowTests

/*
 * Runs a game scene on a virtual clock while its client talks to a loopback server over a real
 * connection, and gives tests the means to step, click, answer and inspect. Each frame advances
 * game time by a fixed amount, whereas waits for the network are limited in real time. Sent frames
 * are read from the server's byte stream, with a running count of those already handed out. A
 * derived fixture must set the connection pointer before Answer can be used.
 */
#include "SceneFixture.h"

#include "engine/Culture.h"
#include "engine/Screen.h"
#include "engine/TimeSource.h"
#include "engine/audio/AudioLog.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "protocol/packets/PacketSender.h"
#include "screens/GameScreen.h"
#include "screens/ScreenStateMachine.h"
#include "testkit/RunUntil.h"
#include "testkit/WireFrames.h"

#include <thread>

namespace FlowTests {

using NorvanePacketLibrary::Packets::BasePacket;
using NorvanePacketLibrary::Packets::PacketSender;

// The size counts its own two bytes: 44 followed by 1 means 44 + 256 = 300 bytes in all.
std::vector<Bytes> SplitFrames(const Bytes& bytes) {
    std::vector<Bytes> frames;
    std::size_t at = 0;
    while (at + 2 <= bytes.size()) {
        const std::size_t size = bytes[at] | (static_cast<std::size_t>(bytes[at + 1]) << 8);
        // A size of 0 would leave the position where it is and loop forever. Any size below 4 ends
        // the split, as does a frame whose end has not arrived; the frames found so far are still
        // returned.
        if (size < 4 || at + size > bytes.size()) {
            break;
        }
        frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return frames;
}

SceneFixture::SceneFixture(double frameSeconds, int port)
    : capture(std::make_shared<Engine::CaptureLogSink>()) {
    Engine::Debug::AddSink(capture);
    Engine::Culture::SetCurrent(Engine::Culture::Invariant());
    Engine::Screen::SetSize(Engine::Screen::DEFAULT_WIDTH, Engine::Screen::DEFAULT_HEIGHT);
    Engine::AudioLog::Clear();
    // The overrides are in place before the scene exists, and so before a derived fixture adds its
    // client.
    ClientConnection::SetEndpointOverride("127.0.0.1", port != 0 ? port : server.Port());
    ClientConnection::SetReconnectDelayOverride(RECONNECT_DELAY);

    scene = std::make_unique<Engine::Scene>();
    loop = std::make_unique<Engine::FrameLoop>(
        *scene, std::make_unique<Engine::VirtualTimeSource>(frameSeconds));
    scene->MakeCurrent();
    game = &scene->CreateGameObject("Game");
    machine = &game->AddComponent<GameStateMachine>();
}

SceneFixture::~SceneFixture() {
    // The scene goes first, while the endpoint, the culture and the log sink its components may
    // use are still set.
    scene.reset(); // the client goes with its component
    ClientConnection::ClearEndpointOverride();
    Engine::Culture::ResetCurrent();
    Engine::Debug::RemoveSink(capture);
}

void SceneFixture::RunFrames(int count) {
    for (int i = 0; i < count; ++i) {
        loop->RunFrame();
    }
}

bool SceneFixture::RunFramesUntil(const std::function<bool()>& condition, int frames) {
    for (int i = 0; i < frames; ++i) {
        loop->RunFrame();
        if (condition()) {
            return true;
        }
    }
    return false;
}

bool SceneFixture::RunUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout) {
    return Testkit::RunFramesUntil([this] { loop->RunFrame(); }, condition, timeout);
}

void SceneFixture::RunFor(std::chrono::milliseconds duration) {
    // The condition never holds, so the time-out is what ends the run.
    RunUntil([] { return false; }, duration);
}

bool SceneFixture::WaitForSent(std::size_t count) {
    // Counts from the start of the fixture, including frames TakeSent has already returned.
    return RunUntil([&] { return Sent().size() >= count; });
}

// Sleeps instead of running frames, so the game cannot send more while the test waits. After 3
// taken frames, a count of 2 waits for 5 in all. When the 5 s pass it returns what there is,
// possibly fewer than asked, so the caller must check the size.
std::vector<Bytes> SceneFixture::TakeSent(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (Sent().size() < sentTaken + count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    const std::vector<Bytes> all = SplitFrames(server.ReceivedSoFar());
    std::vector<Bytes> fresh(all.begin() + static_cast<std::ptrdiff_t>(sentTaken), all.end());
    // Counts whole frames only; one cut off at the end of the stream is returned by a later call,
    // once complete.
    sentTaken = all.size();
    return fresh;
}

void SceneFixture::Answer(const BasePacket& packet) {
    // A probe listener after the others of the id: once it has run, so have
    // they. Its owner is the machine, which registers nothing of its own.
    const auto key = static_cast<NorvanePacketLibrary::Packets::Packets>(packet.Id);
    bool isDispatched = false;
    connection->WaitForServerPacket<BasePacket>(
        key, machine, [&isDispatched](const std::shared_ptr<BasePacket>&) { isDispatched = true; });
    server.Send(Frame(packet));
    const bool wasDispatched = RunUntil([&] { return isDispatched; });
    // The listener writes to a local variable, so it must be removed before this function returns
    // or throws.
    connection->StopReceivingServerPacket(key, machine);
    if (!wasDispatched) {
        throw std::runtime_error("the client did not receive packet " + std::to_string(packet.Id));
    }
    // Gives the game one frame to act on what the listeners did, before the test looks at the
    // result.
    RunFrames(1);
}

// Throws on an unknown path, so a mistyped one in Click, Text or IsShown fails the test instead of
// reading as false or empty.
Engine::GameObject& SceneFixture::Object(std::string_view path) const {
    Engine::GameObject* object = scene->Find(path);
    if (object == nullptr) {
        throw std::runtime_error("no object at " + std::string(path));
    }
    return *object;
}

bool SceneFixture::Click(std::string_view path) {
    return Widget<Engine::UI::Button>(path).Click();
}

bool SceneFixture::Type(std::string_view path, std::string_view text) {
    return Widget<Engine::UI::InputField>(path).SetTextAsTyped(text);
}

std::string SceneFixture::Text(std::string_view path) const {
    return Widget<Engine::UI::Text>(path).text();
}

bool SceneFixture::IsShown(std::string_view path) const {
    return Object(path).activeInHierarchy();
}

std::string SceneFixture::ActiveScreen() const {
    const auto active = ScreenStateMachine::ActiveScreenState();
    return active && active->screen() != nullptr ? active->screen()->TypeName() : std::string();
}

} // namespace FlowTests

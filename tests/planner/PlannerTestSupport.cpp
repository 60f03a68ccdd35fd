/*
 * Runs the planner scene without a display and plays the server side of its connection over
 * loopback. The fixture first installs the log sink and the endpoint override, then builds the
 * scene, hands it the settings and runs one frame. Tests then act through the fields and the
 * submit button, and wait by running frames until a condition holds. The sink and the override are
 * set through static calls and so reach beyond one fixture, which is why the destructor undoes
 * them. Bytes the server has captured can be turned back into packets for checking.
 */
#include "planner/PlannerTestSupport.h"

#include "connection/ClientConnection.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "protocol/packets/PacketReader.h"
#include "protocol/packets/PacketSender.h"
#include "scenes/PlannerScene.h"
#include "testkit/RunUntil.h"

#include <stdexcept>

namespace PlannerTests {

void LoopbackServer::Send(const NorvanePacketLibrary::Packets::BasePacket& packet) {
    std::uint16_t size = 0;
    const std::vector<std::uint8_t> bytes =
        NorvanePacketLibrary::Packets::PacketSender::ToByteArray(packet, size);
    // The span is cut to the size that ToByteArray reports, not to the length of the vector.
    Send(std::span<const std::uint8_t>(bytes.data(), size));
}

std::vector<std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>>
DecodeFrames(std::span<const std::uint8_t> bytes) {
    std::vector<std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>> packets;
    NorvanePacketLibrary::Packets::PacketReader reader;
    // The handler must be attached before ReadPackets runs, or the packets would go unnoticed. It
    // holds a reference to the packets vector, which is declared before the reader and so outlives
    // it.
    reader.OnPacketReceived.Add(
        [&](const std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>& packet) {
            packets.push_back(packet);
        });
    reader.AddData(bytes, 0, static_cast<int>(bytes.size()));
    reader.ReadPackets(0);
    return packets;
}

PlannerFixture::PlannerFixture(const std::filesystem::path& settingsFile, int serverPort)
    : capture(std::make_shared<Engine::CaptureLogSink>())
    , settings(std::make_unique<Engine::PlayerPrefs>(settingsFile)) {
    // The sink and the endpoint have to be in place before the runner builds the scene, so that
    // nothing is logged or connected ahead of them.
    Engine::Debug::AddSink(capture);
    ClientConnection::SetEndpointOverride("127.0.0.1", serverPort);
    runner = std::make_unique<Engine::HeadlessRunner>(&PlannerScene::Build);
    // The settings go in before the first frame because the planner's Start runs in that frame.
    // The planner gets a raw pointer; the fixture stays the owner.
    Planner().UseSettings(settings.get());
    runner->RunFrame();
}

PlannerFixture::~PlannerFixture() {
    // The scene goes first, while the settings, the endpoint override and the log sink it may use
    // are still there.
    runner.reset();
    ClientConnection::ClearEndpointOverride();
    Engine::Debug::RemoveSink(capture);
}

EventPlanner& PlannerFixture::Planner() const {
    Engine::GameObject* object = runner->scene().Find(PlannerScene::PLANNER);
    if (object == nullptr || object->GetComponent<EventPlanner>() == nullptr) {
        throw std::runtime_error("the scene has no EventPlanner");
    }
    return *object->GetComponent<EventPlanner>();
}

Engine::UI::InputField& PlannerFixture::Field(std::string_view path) const {
    Engine::GameObject* object = runner->scene().Find(path);
    if (object == nullptr || object->GetComponent<Engine::UI::InputField>() == nullptr) {
        throw std::runtime_error("no input field at " + std::string(path));
    }
    return *object->GetComponent<Engine::UI::InputField>();
}

std::string PlannerFixture::Status() const {
    return runner->scene().Find(PlannerScene::STATUS)->GetComponent<Engine::UI::Text>()->text();
}

bool PlannerFixture::RunUntil(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout) {
    return Testkit::RunFramesUntil([this] { runner->RunFrame(); }, condition, timeout);
}

void PlannerFixture::RunFor(std::chrono::milliseconds duration) {
    // The condition never holds, so RunUntil runs frames for the whole duration; its false result
    // is expected and dropped.
    RunUntil([] { return false; }, duration);
}

bool PlannerFixture::WaitForConnection() {
    return RunUntil([this] {
        // The null check comes first because the planner may have no connection yet on the early
        // frames.
        return Planner().Connection() != nullptr && Planner().Connection()->IsConnected();
    });
}

void PlannerFixture::Submit() {
    auto* button =
        runner->scene().Find(PlannerScene::SUBMIT_BUTTON)->GetComponent<Engine::UI::Button>();
    button->Click();
}

void PlannerFixture::Stop() {
    runner->Stop();
}

} // namespace PlannerTests

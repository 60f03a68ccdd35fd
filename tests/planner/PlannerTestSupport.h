#pragma once

#include "engine/Debug.h"
#include "engine/HeadlessRunner.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/InputField.h"
#include "planner/EventPlanner.h"
#include "protocol/packets/BasePacket.h"
#include "testkit/Files.h"
#include "testkit/TestServer.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace PlannerTests {

using namespace std::chrono_literals;

using Testkit::ReadFile;

// The scripted loopback server, answering with packets.
class LoopbackServer : public Testkit::TestServer {
public:
    using TestServer::Send;
    void Send(const NorvanePacketLibrary::Packets::BasePacket& packet);
    bool WaitForClient() { return WaitForAccepts(1); }
};

// Every packet in a byte stream of frames.
std::vector<std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>>
DecodeFrames(std::span<const std::uint8_t> bytes);

// The planner scene, run headless with its connection aimed at 127.0.0.1:port
// and its remembered fields kept in `settingsFile`; the log is captured. The
// first frame (the planner's Start) has run when the constructor returns.
class PlannerFixture {
public:
    PlannerFixture(const std::filesystem::path& settingsFile, int serverPort);
    ~PlannerFixture();
    PlannerFixture(const PlannerFixture&) = delete;
    PlannerFixture& operator=(const PlannerFixture&) = delete;

    EventPlanner& Planner() const;
    Engine::UI::InputField& Field(std::string_view path) const;
    std::string Status() const;
    // Frames (with a short real pause each, so that sockets can answer)
    // until the condition holds; false after `timeout`.
    bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);
    void RunFor(std::chrono::milliseconds duration);
    bool WaitForConnection();
    void Submit();
    // Quits the scene: OnDisable stores the remembered fields.
    void Stop();

    std::shared_ptr<Engine::CaptureLogSink> capture;

private:
    std::unique_ptr<Engine::PlayerPrefs> settings;
    std::unique_ptr<Engine::HeadlessRunner> runner;
};

} // namespace PlannerTests

#pragma once

#include "engine/Debug.h"
#include "engine/HeadlessRunner.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/InputField.h"
#include "planner/EventPlanner.h"
#include "protocol/packets/BasePacket.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace PlannerTests {

using namespace std::chrono_literals;

// A folder of its own under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

std::string ReadFile(const std::filesystem::path& file);

// A TCP server on 127.0.0.1 with a port the OS picks, for one client at a
// time. Its thread keeps what the client sent; Send writes to the client.
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port; }
    std::vector<std::uint8_t> Received() const;
    bool WaitForReceived(std::size_t size, std::chrono::milliseconds timeout = 5s) const;
    bool WaitForClient(std::chrono::milliseconds timeout = 5s) const;
    void Send(const NorvanePacketLibrary::Packets::BasePacket& packet);

private:
    void Run();

    int listenFd{-1};
    int port{0};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    int clientFd{-1}; // under mutex
    std::vector<std::uint8_t> received;
    bool isStopping{false};
    std::thread thread;
};

// A loopback port that is bound but not listening: connects are refused.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return port; }

private:
    int fd{-1};
    int port{0};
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

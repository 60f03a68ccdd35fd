#include "planner/PlannerTestSupport.h"

#include "connection/ClientConnection.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "protocol/packets/PacketReader.h"
#include "protocol/packets/PacketSender.h"
#include "scenes/PlannerScene.h"

#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace PlannerTests {

namespace {

int BindLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind on 127.0.0.1 failed");
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("norvane-planner-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

LoopbackServer::LoopbackServer() {
    listenFd = BindLoopback(port);
    if (::listen(listenFd, 4) != 0) {
        ::close(listenFd);
        throw std::runtime_error("listen failed");
    }
    thread = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(mutex);
        isStopping = true;
    }
    thread.join();
    if (clientFd >= 0) {
        ::close(clientFd);
    }
    ::close(listenFd);
}

void LoopbackServer::Run() {
    while (true) {
        int current = -1;
        {
            std::lock_guard lock(mutex);
            if (isStopping) {
                return;
            }
            current = clientFd;
        }
        pollfd entry{current >= 0 ? current : listenFd, POLLIN, 0};
        if (::poll(&entry, 1, 20) <= 0) {
            continue;
        }
        if (current < 0) {
            const int accepted = ::accept(listenFd, nullptr, nullptr);
            std::lock_guard lock(mutex);
            clientFd = accepted;
            changed.notify_all();
            continue;
        }
        std::uint8_t buffer[4096];
        const ssize_t count = ::recv(current, buffer, sizeof buffer, 0);
        std::lock_guard lock(mutex);
        if (count <= 0) {
            ::close(clientFd);
            clientFd = -1;
        } else {
            received.insert(received.end(), buffer, buffer + count);
        }
        changed.notify_all();
    }
}

std::vector<std::uint8_t> LoopbackServer::Received() const {
    std::lock_guard lock(mutex);
    return received;
}

bool LoopbackServer::WaitForReceived(std::size_t size, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return received.size() >= size; });
}

bool LoopbackServer::WaitForClient(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return clientFd >= 0; });
}

void LoopbackServer::Send(const NorvanePacketLibrary::Packets::BasePacket& packet) {
    std::uint16_t size = 0;
    const std::vector<std::uint8_t> bytes =
        NorvanePacketLibrary::Packets::PacketSender::ToByteArray(packet, size);
    std::lock_guard lock(mutex);
    if (clientFd < 0 || ::send(clientFd, bytes.data(), size, MSG_NOSIGNAL) != size) {
        throw std::runtime_error("the loopback server has no client to send to");
    }
}

RefusingPort::RefusingPort() {
    fd = BindLoopback(port);
}

RefusingPort::~RefusingPort() {
    ::close(fd);
}

std::vector<std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>>
DecodeFrames(std::span<const std::uint8_t> bytes) {
    std::vector<std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>> packets;
    NorvanePacketLibrary::Packets::PacketReader reader;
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
    Engine::Debug::AddSink(capture);
    ClientConnection::SetEndpointOverride("127.0.0.1", serverPort);
    runner = std::make_unique<Engine::HeadlessRunner>(&PlannerScene::Build);
    Planner().UseSettings(settings.get());
    runner->RunFrame();
}

PlannerFixture::~PlannerFixture() {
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
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        runner->RunFrame();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void PlannerFixture::RunFor(std::chrono::milliseconds duration) {
    RunUntil([] { return false; }, duration);
}

bool PlannerFixture::WaitForConnection() {
    return RunUntil([this] {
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

/*
 * Plays the two ends of the protocol for the server tests. A packet handed to RecordingSink is
 * encoded, decoded again and kept until Take removes it. TestClient writes frames to a loopback
 * socket, and ReadSome feeds what comes back to a packet reader whose callback fills the queue
 * that Next empties. RunningServer runs a server on its own thread; Start must come before Connect
 * because it sets the port, and a mutex guards the log lines both threads use.
 */
#include "TestSupport.h"

#include "protocol/objects/Vector2.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "protocol/packets/VersionPacket.h"
#include "testkit/WireFrames.h"

#include <stdexcept>

namespace DevServerTests {

using namespace NorvanePacketLibrary::Packets;

Support::DateTime StartTime() {
    return Support::DateTime::FromCivil(2024, 5, 1, 10, 0, 0, 0, Support::DateTimeKind::Utc);
}

Objects::Event MakeEvent(std::string name, double fromHours, double toHours) {
    // Fractions and negative hours work: 1.5 becomes 5400 s and gives 11:30 UTC, and -1 gives
    // 09:00.
    const auto at = [](double hours) {
        return StartTime() + std::chrono::duration_cast<Support::TimeSpan>(
                                 std::chrono::duration<double, std::ratio<3600>>{hours});
    };
    return Objects::Event{0,
                          std::move(name),
                          6,
                          300,
                          4,
                          60,
                          std::make_shared<Objects::Vector2>(3.0F, 2.0F),
                          0.8F,
                          1.6F,
                          at(fromHours),
                          at(toHours)};
}

// Gives nullptr unless the reader delivers exactly one packet, so two packets in one frame fail
// just as none does.
std::shared_ptr<BasePacket> Decode(std::span<const std::uint8_t> frame) {
    PacketReader reader;
    std::vector<std::shared_ptr<BasePacket>> packets;
    reader.OnPacketReceived.Add(
        [&](const std::shared_ptr<BasePacket>& packet) { packets.push_back(packet); });
    reader.AddData(frame, 0, static_cast<int>(frame.size()));
    reader.ReadPackets(0);
    return packets.size() == 1 ? packets.front() : nullptr;
}

// The round trip lets a test see what a client would read, not the object the game built. A packet
// that does not survive it throws here, at the send, and is not recorded.
void RecordingSink::Send(DevServer::ConnectionId connection, const BasePacket& packet) {
    auto decoded = Decode(Frame(packet));
    if (!decoded) {
        throw std::logic_error("packet id " + std::to_string(packet.Id) + " does not read back");
    }
    sent.emplace_back(connection, std::move(decoded));
}

std::vector<std::shared_ptr<BasePacket>> RecordingSink::Take(DevServer::ConnectionId connection) {
    std::vector<std::shared_ptr<BasePacket>> taken;
    // The predicate collects while it erases: a match goes to taken and leaves sent, so a second
    // Take does not return it, and other connections' packets stay.
    std::erase_if(sent, [&](const auto& entry) {
        if (entry.first != connection) {
            return false;
        }
        taken.push_back(entry.second);
        return true;
    });
    return taken;
}

TestClient::TestClient(std::uint16_t port) {
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    reader.OnPacketReceived.Add(
        [this](const std::shared_ptr<BasePacket>& packet) { received.push_back(packet); });
}

void TestClient::Send(const BasePacket& packet) {
    SendBytes(Frame(packet));
}

void TestClient::SendBytes(std::span<const std::uint8_t> bytes) {
    asio::error_code ignored; // a closed connection shows in the reads
    asio::write(socket, asio::buffer(bytes.data(), bytes.size()), ignored);
}

bool TestClient::Handshake() {
    Send(VersionPacket{std::make_shared<Objects::Version>(Objects::SystemVersion{1, 2, 3, -1})});
    return Expect<ServerSuccessMessagePacket>() != nullptr;
}

bool TestClient::ReadSome(std::chrono::milliseconds timeout) {
    if (isClosed) {
        return false;
    }
    std::array<std::uint8_t, 4096> buffer{};
    bool isDone = false;
    asio::error_code result;
    std::size_t size = 0;
    // The handler writes to this function's locals by reference, so no path may return while the
    // read is still pending.
    socket.async_read_some(asio::buffer(buffer), [&](const asio::error_code& error, std::size_t n) {
        isDone = true;
        result = error;
        size = n;
    });
    // An io_context that ran out of work stays stopped; without the restart, run_for would return
    // at once and look like a timeout.
    io.restart();
    io.run_for(std::max(timeout, std::chrono::milliseconds{0}));
    if (!isDone) {
        // Cancelling only makes the handler due; the run below calls it while buffer and the other
        // locals still exist.
        socket.cancel();
        io.restart();
        io.run();
        return false;
    }
    if (result) {
        isClosed = true;
        return false;
    }
    reader.AddData(buffer, 0, static_cast<int>(size));
    reader.ReadPackets(0);
    return true;
}

std::shared_ptr<BasePacket> TestClient::Next(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (received.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Reached only with an empty queue, so packets already received are handed out even with a
        // zero or negative timeout, or after a close.
        if (left <= 0ms || !ReadSome(left)) {
            return nullptr;
        }
    }
    auto packet = received.front();
    received.pop_front();
    return packet;
}

bool TestClient::IsClosedByServer(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!isClosed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) {
            return false;
        }
        ReadSome(left);
    }
    return true;
}

void TestClient::Close() {
    asio::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    isClosed = true;
}

RunningServer::RunningServer(DevServer::ServerOptions options)
    : options{std::move(options)} {
    // These three replace whatever the caller passed. The plain name would mean the parameter,
    // which has been moved from.
    this->options.BindAddress = "127.0.0.1";
    this->options.Port = 0;
    this->options.TickInterval = 20ms;
}

// Run occupies the thread, so Stop has to come before the join. Without a Start there is no server
// and nothing to join.
RunningServer::~RunningServer() {
    if (server) {
        server->Stop();
        thread.join();
    }
}

void RunningServer::Start() {
    server =
        std::make_unique<DevServer::Server>(options, Store, Clock, [this](const std::string& line) {
            const std::lock_guard lock{logMutex};
            logLines.push_back(line);
        });
    port = server->Start();
    thread = std::thread{[this] { server->Run(); }};
}

std::unique_ptr<TestClient> RunningServer::ConnectVerified() const {
    auto client = Connect();
    if (!client->Handshake()) {
        throw std::runtime_error("the version check failed");
    }
    return client;
}

std::vector<std::string> RunningServer::LogLines() const {
    const std::lock_guard lock{logMutex};
    return logLines;
}

} // namespace DevServerTests

namespace DevServerTests {

bool RunningServer::WaitForLog(const std::string& text, std::chrono::milliseconds timeout,
                               std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Counted afresh over the whole log each time, so lines from before the call count too,
        // and a line that holds text twice counts once.
        std::size_t seen = 0;
        for (const std::string& line : LogLines()) {
            seen += line.find(text) != std::string::npos ? 1 : 0;
        }
        if (seen >= count) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

} // namespace DevServerTests

// Feeds arbitrary bytes, in fuzzer-chosen chunks, into the development
// server's own connections: each Connection (framing, limits, its packet
// reader) runs on one end of a local socket pair and hands its packets to a
// GameService with an in-memory store, a manual clock and the demo event
// (identifier 1). Up to four clients at a time, so that groups form.
//
// The input is a list of records, each starting with one byte h:
//   h >> 5 in 0 … 3  the next byte n, then n bytes, written by client h & 3
//                     (connected first if it is not)
//   h >> 5 == 4      the next byte n, then n bytes read as an Event, which
//                     client h & 3 sends correctly signed in a
//                     CreateEventPacket (running from now for two hours when
//                     h & 0x10), so that odd events reach the game too
//   h >> 5 == 5      the next byte s: the clock moves s seconds, then a tick
//   h >> 5 == 6      client h & 3 closes its socket
//   h >> 5 == 7      client h & 3 shuts its sending side down
// After each record the server's I/O runs until it has nothing ready.
//
// Invariants: no crash, leak or hang (the I/O work per record is bounded);
// every frame the server sends reads back as exactly one packet of its id;
// after the clients have gone every connection is closed and released.
#include "QuietStreams.h"
#include "devserver/Clock.h"
#include "devserver/Connection.h"
#include "devserver/EventStore.h"
#include "devserver/GameService.h"
#include "devserver/IPacketSink.h"
#include "protocol/io/BinaryStreamReader.h"
#include "protocol/io/Errors.h"
#include "protocol/io/MemoryStream.h"
#include "protocol/objects/Event.h"
#include "protocol/packets/CreateEventPacket.h"
#include "protocol/packets/EventResponsePacket.h"
#include "protocol/packets/PacketFactory.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/Packets.h"

#include <asio.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace NorvanePacketLibrary;

constexpr std::size_t CLIENT_SLOTS = 4;
constexpr const char* EVENT_PASSWORD = "fuzz-password";
// Handler runs per record; far beyond what any record needs.
constexpr std::size_t MAX_HANDLERS_PER_RECORD = 100'000;

[[noreturn]] void Violated(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// Every frame in `bytes` must read as one whole packet of its id; the rest of
// an incomplete frame stays in `bytes`.
void CheckFrames(std::vector<std::uint8_t>& bytes) {
    std::size_t offset = 0;
    while (bytes.size() - offset >= 4) {
        const std::size_t size = bytes[offset] | (bytes[offset + 1] << 8);
        const auto id = static_cast<std::uint16_t>(bytes[offset + 2] | (bytes[offset + 3] << 8));
        if (size < 4) {
            Violated("the server sent a frame of " + std::to_string(size) + " bytes");
        }
        if (bytes.size() - offset < size) {
            break;
        }
        // Clients never read an event list, so the factory does not make one.
        std::shared_ptr<Packets::BasePacket> packet =
            id == static_cast<std::uint16_t>(Packets::Packets::EventResponsePacket)
                ? std::make_shared<Packets::EventResponsePacket>()
                : Packets::PacketFactory::Create(id);
        if (!packet) {
            Violated("the server sent the unknown packet id " + std::to_string(id));
        }
        IO::MemoryStream body{
            std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(offset) + 4,
                                      bytes.begin() + static_cast<long>(offset + size))};
        try {
            IO::Impl::BinaryStreamReader reader{body, true};
            packet->Deserialize(reader);
        } catch (const IO::ProtocolError& error) {
            Violated("the server sent a malformed packet id " + std::to_string(id) + ": " +
                     error.what());
        }
        if (body.Remaining() != 0) {
            Violated("the server's packet id " + std::to_string(id) + " leaves bytes over");
        }
        offset += size;
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(offset));
}

// One fuzz input's server: the connections and the game on one io_context,
// which this thread runs in bounded steps.
class Harness final : public DevServer::IPacketSink {
public:
    Harness()
        : game{*this, store, clock,
               DevServer::GameOptions{{0, 1, 0, -1}, std::string{EVENT_PASSWORD}, 0},
               [](const std::string&) {}} {
        DevServer::GameService::EnsureDemoEvent(store, clock.UtcNow());
    }

    ~Harness() override {
        for (Client& client : clients) {
            if (client.Fd >= 0) {
                ::close(client.Fd);
            }
        }
    }

    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    void Send(DevServer::ConnectionId connection, const Packets::BasePacket& packet) override {
        const auto found = connections.find(connection);
        if (found != connections.end()) {
            found->second->Send(packet);
        }
    }

    void Close(DevServer::ConnectionId connection, const std::string& reason) override {
        const auto found = connections.find(connection);
        if (found != connections.end()) {
            found->second->Close(reason);
        }
    }

    void Write(std::size_t slot, std::span<const std::uint8_t> bytes) {
        Client& client = Open(slot);
        if (client.IsSendingShut || bytes.empty()) {
            return;
        }
        // The server reads as it goes, so a short write only means its
        // connection is gone; the rest is dropped like a client's would be.
        const ssize_t written = ::send(client.Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        (void)written;
    }

    void CreateEvent(std::size_t slot, std::span<const std::uint8_t> eventBytes, bool isCurrent) {
        auto event = std::make_shared<Packets::Objects::Event>();
        IO::MemoryStream stream{std::vector<std::uint8_t>(eventBytes.begin(), eventBytes.end())};
        try {
            IO::Impl::BinaryStreamReader reader{stream, true};
            event->Deserialize(reader);
        } catch (const IO::ProtocolError&) {
            return;
        }
        if (isCurrent) {
            event->StartTime = clock.UtcNow();
            event->EndTime = clock.UtcNow() + std::chrono::hours{2};
        }
        Packets::CreateEventPacket packet{event};
        std::uint16_t size = 0;
        std::vector<std::uint8_t> frame;
        try {
            packet.Signature = packet.GenerateSignature(EVENT_PASSWORD);
            frame = Packets::PacketSender::ToByteArray(packet, size);
        } catch (const IO::ProtocolError&) {
            return; // no text form or no frame for this event
        }
        frame.resize(size);
        Write(slot, frame);
    }

    void CloseClient(std::size_t slot) {
        Client& client = clients[slot];
        if (client.Fd >= 0) {
            ::close(client.Fd);
            client = Client{};
        }
    }

    void ShutClientSending(std::size_t slot) {
        Client& client = clients[slot];
        if (client.Fd >= 0 && !client.IsSendingShut) {
            ::shutdown(client.Fd, SHUT_WR);
            client.IsSendingShut = true;
        }
    }

    void Tick(std::uint8_t seconds) {
        clock.Advance(std::chrono::seconds{seconds});
        game.Tick();
    }

    // Runs the server until nothing is ready, reading what it sends.
    void Pump() {
        std::size_t handlers = 0;
        while (true) {
            io.restart();
            const std::size_t ran = io.poll();
            handlers += ran;
            if (handlers > MAX_HANDLERS_PER_RECORD) {
                Violated("the server keeps itself busy without input");
            }
            const bool hasRead = ReadClients();
            if (ran == 0 && !hasRead) {
                return;
            }
        }
    }

    // Every client leaves; afterwards no connection may be left over.
    void Finish() {
        for (std::size_t slot = 0; slot < CLIENT_SLOTS; ++slot) {
            CloseClient(slot);
        }
        Pump();
        if (!connections.empty()) {
            Violated(std::to_string(connections.size()) +
                     " connections stay open after their clients closed");
        }
        for (const auto& connection : released) {
            if (!connection.expired()) {
                Violated("a closed connection is never released");
            }
        }
    }

private:
    struct Client {
        int Fd{-1};
        bool IsSendingShut{false};
        std::vector<std::uint8_t> Received;
    };

    Client& Open(std::size_t slot) {
        Client& client = clients[slot];
        if (client.Fd >= 0) {
            return client;
        }
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
            Violated(std::string{"socketpair: "} + std::strerror(errno));
        }
        client.Fd = pair[0];
        asio::ip::tcp::socket socket{io};
        socket.assign(asio::ip::tcp::v4(), pair[1]);
        const DevServer::ConnectionId id = nextId++;
        auto connection = std::make_shared<DevServer::Connection>(
            std::move(socket), id, DevServer::ConnectionLimits{}, totalQueued,
            [this](DevServer::ConnectionId from,
                   const std::shared_ptr<Packets::BasePacket>& packet) {
                return game.Receive(from, *packet);
            },
            [this](DevServer::ConnectionId closed, std::chrono::milliseconds silentFor) {
                connections.erase(closed);
                game.Disconnect(closed, silentFor);
            },
            [](const std::string&) {});
        connections.emplace(id, connection);
        released.push_back(connection);
        game.Connect(id, connection->Peer());
        connection->Start();
        return client;
    }

    bool ReadClients() {
        bool hasRead = false;
        std::array<std::uint8_t, 8192> buffer{};
        for (Client& client : clients) {
            while (client.Fd >= 0) {
                const ssize_t count = ::recv(client.Fd, buffer.data(), buffer.size(), 0);
                if (count <= 0) {
                    break;
                }
                hasRead = true;
                client.Received.insert(client.Received.end(), buffer.begin(),
                                       buffer.begin() + count);
                CheckFrames(client.Received);
            }
        }
        return hasRead;
    }

    asio::io_context io;
    DevServer::EventStore store{":memory:"};
    DevServer::ManualClock clock{
        Support::DateTime::FromCivil(2024, 5, 1, 10, 0, 0, 0, Support::DateTimeKind::Utc)};
    DevServer::GameService game;
    DevServer::QueuedBytes totalQueued{0, DevServer::ConnectionLimits{}.MaxTotalQueuedBytes};
    std::map<DevServer::ConnectionId, std::shared_ptr<DevServer::Connection>> connections;
    std::vector<std::weak_ptr<DevServer::Connection>> released;
    std::array<Client, CLIENT_SLOTS> clients{};
    DevServer::ConnectionId nextId{1};
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    Fuzz::SilenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input{data, size};
    {
        Harness harness;
        std::size_t at = 0;
        while (at < input.size()) {
            const std::uint8_t header = input[at++];
            const std::size_t slot = header & 3U;
            const unsigned kind = header >> 5U;
            if (kind == 4) {
                if (at >= input.size()) {
                    break;
                }
                const std::size_t wanted = input[at++];
                const std::size_t length = std::min(wanted, input.size() - at);
                harness.CreateEvent(slot, input.subspan(at, length), (header & 0x10U) != 0);
                at += length;
            } else if (kind <= 3) {
                if (at >= input.size()) {
                    break;
                }
                const std::size_t wanted = input[at++];
                const std::size_t length = std::min(wanted, input.size() - at);
                harness.Write(slot, input.subspan(at, length));
                at += length;
            } else if (kind == 5) {
                if (at >= input.size()) {
                    break;
                }
                harness.Tick(input[at++]);
            } else if (kind == 6) {
                harness.CloseClient(slot);
            } else {
                harness.ShutClientSending(slot);
            }
            harness.Pump();
        }
        harness.Finish();
    }
    return 0;
}

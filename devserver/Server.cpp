#include "devserver/Server.h"

#include "protocol/io/Errors.h"
#include "protocol/packets/PacketSender.h"

#include <csignal>
#include <stdexcept>
#include <utility>

namespace DevServer {

Server::Server(ServerOptions options, EventStore& store, const IClock& clock, Log log)
    : options{std::move(options)}
    , log{std::move(log)}
    , game{*this, store, clock, this->options.Game, this->log} {}

Server::~Server() {
    for (auto& [id, connection] : connections) {
        connection->Close("");
    }
}

bool Server::IsLoopback(const std::string& address) {
    asio::error_code error;
    const auto parsed = asio::ip::make_address(address, error);
    return !error && parsed.is_loopback();
}

std::uint16_t Server::Start() {
    asio::error_code error;
    const auto address = asio::ip::make_address(options.BindAddress, error);
    if (error) {
        throw std::invalid_argument("'" + options.BindAddress + "' is not a numeric IP address");
    }
    if (!address.is_loopback() && !options.IsRemoteAllowed) {
        throw std::invalid_argument("Binding " + options.BindAddress +
                                    " would let other machines in; it needs --allow-remote");
    }
    const asio::ip::tcp::endpoint endpoint{address, options.Port};
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    DoAccept();
    DoTick();
    return acceptor.local_endpoint().port();
}

void Server::Run() {
    io.run();
}

void Server::Stop() {
    io.stop();
}

void Server::StopOnSignals() {
    signals.add(SIGINT);
    signals.add(SIGTERM);
    signals.async_wait([this](const asio::error_code& error, int) {
        if (!error) {
            log("stopping");
            Stop();
        }
    });
}

void Server::DoAccept() {
    acceptor.async_accept([this](const asio::error_code& error, asio::ip::tcp::socket socket) {
        if (error == asio::error::operation_aborted) {
            return;
        }
        if (!error) {
            asio::error_code ignored;
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            socket.set_option(asio::socket_base::keep_alive(true), ignored);
            const ConnectionId id = nextConnectionId++;
            auto connection = std::make_shared<Connection>(
                std::move(socket), id, options.Limits,
                [this](ConnectionId from, const NorvanePacketLibrary::Packets::BasePacket& packet) {
                    return game.Receive(from, packet);
                },
                [this](ConnectionId closed) {
                    connections.erase(closed);
                    game.Disconnect(closed);
                },
                log);
            connections.emplace(id, connection);
            game.Connect(id, connection->Peer());
            connection->Start();
        } else {
            // Out of descriptors and the like: the listener stays, and waits a
            // moment instead of spinning on the same failure.
            log("cannot accept a connection: " + error.message());
            acceptRetryTimer.expires_after(std::chrono::milliseconds{200});
            acceptRetryTimer.async_wait([this](const asio::error_code& waitError) {
                if (!waitError) {
                    DoAccept();
                }
            });
            return;
        }
        DoAccept();
    });
}

void Server::DoTick() {
    tickTimer.expires_after(options.TickInterval);
    tickTimer.async_wait([this](const asio::error_code& error) {
        if (error) {
            return;
        }
        game.Tick();
        DoTick();
    });
}

void Server::Send(ConnectionId connection,
                  const NorvanePacketLibrary::Packets::BasePacket& packet) {
    const auto found = connections.find(connection);
    if (found != connections.end()) {
        found->second->Send(packet);
    }
}

void Server::Broadcast(std::span<const ConnectionId> targets,
                       const NorvanePacketLibrary::Packets::BasePacket& packet) {
    std::uint16_t size = 0;
    std::vector<std::uint8_t> frame;
    try {
        frame = NorvanePacketLibrary::Packets::PacketSender::ToByteArray(packet, size);
    } catch (const NorvanePacketLibrary::IO::ProtocolError& error) {
        for (const ConnectionId target : targets) {
            const auto found = connections.find(target);
            if (found != connections.end() && !found->second->IsClosed()) {
                log("cannot send packet id " + std::to_string(packet.Id) + " to connection " +
                    std::to_string(target) + ": " + error.what());
            }
        }
        return;
    }
    const std::span<const std::uint8_t> bytes{frame.data(), size};
    for (const ConnectionId target : targets) {
        const auto found = connections.find(target);
        if (found != connections.end()) {
            found->second->SendFrame(bytes);
        }
    }
}

} // namespace DevServer

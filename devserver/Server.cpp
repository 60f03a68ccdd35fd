#include "devserver/Server.h"

#include "protocol/io/Errors.h"
#include "protocol/packets/PacketSender.h"
#include "support/DeadLine.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace DevServer {

Server::Server(ServerOptions options, EventStore& store, const IClock& clock, Log log)
    : options{std::move(options)}
    , log{std::move(log)}
    , game{*this, store, clock, this->options.Game, this->log} {
    totalQueued.Limit = this->options.Limits.MaxTotalQueuedBytes;
}

Server::~Server() {
    for (auto& [id, connection] : connections) {
        connection->Close("");
    }
    if (reserveDescriptor >= 0) {
        ::close(reserveDescriptor);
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
    acceptor.non_blocking(true);

    rlimit limit{};
    std::size_t descriptors = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        descriptors = static_cast<std::size_t>(limit.rlim_cur);
    } else if (limit.rlim_cur == RLIM_INFINITY) {
        descriptors = 1U << 20U;
    }
    const std::size_t reserve = std::max<std::size_t>(options.Limits.DescriptorReserve, 8);
    maxConnections = std::min(options.Limits.MaxConnections,
                              descriptors > 2 * reserve ? descriptors - reserve : descriptors / 2);
    reserveDescriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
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

void Server::LogRefusal(const std::string& reason) {
    ++refusedSinceLog;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastRefusalLog < std::chrono::seconds{10}) {
        return;
    }
    log("connection refused: " + reason + " (" + std::to_string(refusedSinceLog) +
        " refused since the last such line)");
    refusedSinceLog = 0;
    lastRefusalLog = now;
}

bool Server::MakeRoom() {
    if (connections.size() < maxConnections) {
        return true;
    }
    std::shared_ptr<Connection> oldest;
    for (const auto& [id, connection] : connections) {
        if (!connection->IsClosed() && !connection->HasSentAFrame() &&
            (!oldest || connection->ConnectedAt() < oldest->ConnectedAt())) {
            oldest = connection;
        }
    }
    if (!oldest) {
        return false;
    }
    oldest->Close("its place was needed, and it has sent no frame");
    // The closed connection leaves the table only in its deferred handler.
    connections.erase(oldest->Id());
    return true;
}

bool Server::TurnAwayWithReserve() {
    if (reserveDescriptor < 0) {
        return false;
    }
    ::close(reserveDescriptor);
    reserveDescriptor = -1;
    // The system reports the shortage before it looks for a waiting client,
    // so there may be none: the acceptor is non-blocking, and this never waits.
    asio::error_code error;
    asio::ip::tcp::socket socket{io};
    acceptor.accept(socket, error);
    const bool hasTurnedAway = !error;
    socket.close(error);
    reserveDescriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (hasTurnedAway) {
        LogRefusal("the process is out of descriptors");
    }
    return hasTurnedAway && reserveDescriptor >= 0;
}

void Server::Accept(asio::ip::tcp::socket socket) {
    asio::error_code ignored;
    const auto remote = socket.remote_endpoint(ignored);
    const std::string address = ignored ? std::string{} : remote.address().to_string();
    const bool isCapped = options.Limits.IsLoopbackCapped || !IsLoopback(address);
    if (isCapped && connectionsPerPeer[address] >= options.Limits.MaxConnectionsPerPeer) {
        LogRefusal(std::to_string(options.Limits.MaxConnectionsPerPeer) + " connections from " +
                   address + " already");
        socket.close(ignored);
        return;
    }
    if (!MakeRoom()) {
        LogRefusal("all " + std::to_string(maxConnections) + " places are taken");
        socket.close(ignored);
        return;
    }
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    // A member whose line went silent is dropped within seconds, and its place
    // kept for its rejoin, as for any loss.
    Support::DeadLine::Watch(socket.native_handle());
    const ConnectionId id = nextConnectionId++;
    ++connectionsPerPeer[address];
    auto connection = std::make_shared<Connection>(
        std::move(socket), id, options.Limits, totalQueued,
        [this](ConnectionId from, const NorvanePacketLibrary::Packets::BasePacket& packet) {
            return game.Receive(from, packet);
        },
        [this, address](ConnectionId closed, std::chrono::milliseconds silentFor) {
            connections.erase(closed);
            if (const auto found = connectionsPerPeer.find(address);
                found != connectionsPerPeer.end() && --found->second == 0) {
                connectionsPerPeer.erase(found);
            }
            game.Disconnect(closed, silentFor);
        },
        log);
    connection->OnBeforeWrite = [this] { game.Commit(); };
    connections.emplace(id, connection);
    game.Connect(id, connection->Peer());
    connection->Start();
}

void Server::DoAccept() {
    acceptor.async_accept([this](const asio::error_code& error, asio::ip::tcp::socket socket) {
        if (error == asio::error::operation_aborted) {
            return;
        }
        if (!error) {
            Accept(std::move(socket));
        } else if (const bool isShort = error.value() == EMFILE || error.value() == ENFILE;
                   isShort && TurnAwayWithReserve()) {
            // One waiting client was told no; the next may find a place.
        } else {
            // The listener stays, and waits a moment instead of spinning on
            // the same failure. A shortage with nobody waiting is no news.
            if (!isShort) {
                log("cannot accept a connection: " + error.message());
            }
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
        CloseStalled();
        DoTick();
    });
}

void Server::CloseStalled() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::pair<std::shared_ptr<Connection>, std::string>> stalled;
    for (const auto& [id, connection] : connections) {
        const auto idleLimit = options.Limits.IdleTimeout + game.IdleAllowance(id);
        if (auto reason = connection->FindStall(now, idleLimit)) {
            stalled.emplace_back(connection, std::move(*reason));
        }
    }
    for (const auto& [connection, reason] : stalled) {
        connection->Close(reason);
    }
}

void Server::Send(ConnectionId connection,
                  const NorvanePacketLibrary::Packets::BasePacket& packet) {
    const auto found = connections.find(connection);
    if (found != connections.end()) {
        found->second->Send(packet);
    }
}

void Server::Close(ConnectionId connection, const std::string& reason) {
    const auto found = connections.find(connection);
    if (found != connections.end()) {
        found->second->Close(reason);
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

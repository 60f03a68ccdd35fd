/*
 * Accepts TCP connections, spreads their sockets over I/O threads and passes their packets to a
 * game that runs on one thread. A packet goes from its connection through the first mailbox to
 * Receive and into the game; replies and closes gather in `outgoing`, and Flush commits the game
 * before posting them to the connections' mailboxes. The connection table, the per-address counts
 * and `outgoing` carry no lock, because the handlers that use them run on the game's context.
 * Start must come before Run, and whatever adds to `outgoing` relies on a later Flush.
 */
#include "devserver/Server.h"

#include "protocol/io/Errors.h"
#include "protocol/packets/PacketSender.h"
#include "support/DeadLine.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace DevServer {

// The parameters are moved into members of the same name, so the rest of the constructor reads
// `this->options` and `this->log`; the bare names would mean the emptied parameters.
Server::Server(ServerOptions options, EventStore& store, const IClock& clock, Log log)
    : options{std::move(options)}
    , log{std::move(log)}
    , game{*this, store, clock, this->options.Game, this->log} {
    totalQueued.Limit = this->options.Limits.MaxTotalQueuedBytes;
    for (std::size_t i = 1; i < this->options.IoThreads; ++i) {
        connectionContexts.push_back(std::make_unique<asio::io_context>(1));
        // Without the guard, run() would return at once on a context that has no socket yet, and
        // its thread would end before the first connection came.
        keepRunning.push_back(asio::make_work_guard(*connectionContexts.back()));
        // A context takes its descriptors when its first socket comes, which
        // may be when every descriptor is taken: here they are taken now.
        const asio::ip::tcp::socket takesTheDescriptors{*connectionContexts.back()};
    }
    // The game's thread writes the store once for each batch of packets it
    // takes, not once for each packet.
    mailboxes.push_back(std::make_unique<Mailbox>(io, [this] { Flush(); }));
    // Mailbox i must belong to ContextAt(i), since Accept uses one index for both. These have no
    // after-batch step; only the game's mailbox flushes.
    for (std::size_t i = 1; i <= connectionContexts.size(); ++i) {
        mailboxes.push_back(std::make_unique<Mailbox>(ContextAt(i)));
    }
}

Server::~Server() {
    // After a normal Run the thread list is already empty; the stop and the joins matter when Run
    // was left early by an exception.
    Stop();
    for (std::thread& thread : connectionThreads) {
        thread.join();
    }
    // Every thread has ended: the connections may be closed from here.
    for (auto& [id, served] : connections) {
        served.Client->Close("");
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

// The address is checked before the acceptor is opened, so a rejected one leaves nothing bound.
// The accept and the tick are only started here; their handlers wait for Run.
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
    // TurnAwayWithReserve calls accept directly and would block the game's thread if no client
    // were waiting.
    acceptor.non_blocking(true);

    rlimit limit{};
    std::size_t descriptors = 1024;
    // When getrlimit fails, the zeroed struct matches neither branch and the default of 1024
    // stays.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        descriptors = static_cast<std::size_t>(limit.rlim_cur);
    } else if (limit.rlim_cur == RLIM_INFINITY) {
        descriptors = 1U << 20U;
    }
    const std::size_t reserve = std::max<std::size_t>(options.Limits.DescriptorReserve, 8);
    // A limit of 1024 with a reserve of 64 leaves 960 places. With a limit of 100, not above twice
    // the reserve, half is used instead: 50. The subtraction therefore cannot wrap below zero.
    maxConnections = std::min(options.Limits.MaxConnections,
                              descriptors > 2 * reserve ? descriptors - reserve : descriptors / 2);
    reserveDescriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    DoAccept();
    DoTick();
    return acceptor.local_endpoint().port();
}

void Server::Run() {
    for (const auto& context : connectionContexts) {
        connectionThreads.emplace_back([&context] { context->run(); });
    }
    io.run();
    // The work guards keep these contexts running even when idle, so without the stop the joins
    // below would never return.
    for (const auto& context : connectionContexts) {
        context->stop();
    }
    for (std::thread& thread : connectionThreads) {
        thread.join();
    }
    connectionThreads.clear();
}

void Server::Stop() {
    io.stop();
    for (const auto& context : connectionContexts) {
        context->stop();
    }
}

std::size_t Server::NextContext() {
    if (connectionContexts.empty()) {
        return 0;
    }
    // Cycles through 1 to the number of further contexts, never 0: with three of them the results
    // are 1, 2, 3, then 1 again.
    nextContext = nextContext % connectionContexts.size() + 1;
    return nextContext;
}

asio::io_context& Server::ContextAt(std::size_t index) {
    return index == 0 ? io : *connectionContexts[index - 1];
}

// The id leaves the table at once, so later sends to it are dropped, while frames already in
// `outgoing` still go out ahead of the close. The per-address count is not touched here; the
// closing handler made in Accept lowers it.
void Server::CloseServed(const Served& served, std::string reason) {
    const Served closing = served; // `served` may live in the table
    connections.erase(closing.Client->Id());
    outgoing.emplace_back(closing.Thread, [client = closing.Client, reason = std::move(reason)] {
        client->Close(reason);
    });
}

// With nothing to send, the commit is skipped as well, as no client is about to be told anything.
void Server::Flush() {
    if (outgoing.empty()) {
        return;
    }
    // No client hears of a change that a restart would not find.
    game.Commit();
    for (auto& [thread, work] : outgoing) {
        thread->Post(std::move(work));
    }
    outgoing.clear();
}

void Server::Receive(ConnectionId from,
                     const std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>& packet) {
    // A connection refused or closed meanwhile: the packets it had already
    // sent go unheard, as they did when the game heard them in the read.
    if (!connections.contains(from)) {
        return;
    }
    // Whether this is set decides the close, not the text in it.
    std::optional<std::string> closing;
    try {
        if (!game.Receive(from, *packet)) {
            closing = "";
        }
    } catch (const std::exception& error) {
        // A fault of the server's own; it costs this client its connection,
        // never the process.
        closing =
            "failure while handling packet id " + std::to_string(packet->Id) + ": " + error.what();
    }
    if (closing) {
        // Looked up again because the game may have closed this very connection through Close
        // while handling the packet.
        if (const auto found = connections.find(from); found != connections.end()) {
            CloseServed(found->second, std::move(*closing));
        }
    }
}

void Server::StopOnSignals() {
    signals.add(SIGINT);
    signals.add(SIGTERM);
    // The wait completes on the game's context, so this is ordinary code rather than a signal
    // handler, and logging is allowed. It takes effect only while Run is serving.
    signals.async_wait([this](const asio::error_code& error, int) {
        if (!error) {
            log("stopping");
            Stop();
        }
    });
}

// The count includes the refusal being logged. If one is logged and five more follow within ten
// seconds, those stay silent, and the next one after that reports 6, with its own reason only.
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

// Returns false when no open connection is still without a frame; established clients are not
// pushed out for a newcomer.
bool Server::MakeRoom() {
    if (connections.size() < maxConnections) {
        return true;
    }
    const Served* oldest = nullptr;
    for (const auto& [id, served] : connections) {
        const Connection& connection = *served.Client;
        if (!connection.IsClosed() && !connection.HasSentAFrame() &&
            (oldest == nullptr || connection.ConnectedAt() < oldest->Client->ConnectedAt())) {
            oldest = &served;
        }
    }
    if (oldest == nullptr) {
        return false;
    }
    CloseServed(*oldest, "its place was needed, and it has sent no frame");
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
    // Closed before the reserve is reopened, since this frees the descriptor that the reserve
    // needs.
    socket.close(error);
    reserveDescriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (hasTurnedAway) {
        LogRefusal("the process is out of descriptors");
    }
    // False sends DoAccept into its pause: either nobody was waiting, or the reserve could not be
    // taken back and an immediate retry would meet the same shortage.
    return hasTurnedAway && reserveDescriptor >= 0;
}

void Server::Accept(asio::ip::tcp::socket socket, std::size_t contextIndex) {
    asio::error_code ignored;
    const auto remote = socket.remote_endpoint(ignored);
    const std::string address = ignored ? std::string{} : remote.address().to_string();
    // If the peer's address cannot be read, the text is empty and does not count as loopback, so
    // such connections are capped together under one entry.
    const bool isCapped = options.Limits.IsLoopbackCapped || !IsLoopback(address);
    // Checked before MakeRoom, so that a peer over its own cap cannot cost another connection its
    // place.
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
    // Loopback connections are counted even when they are not capped, because the closing handler
    // lowers the count for every address alike.
    ++connectionsPerPeer[address];
    // The connection's handlers run on its own thread and hand over to the
    // game's.
    auto connection = std::make_shared<Connection>(
        std::move(socket), id, options.Limits, totalQueued,
        [this](ConnectionId from,
               const std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>& packet) {
            // The game's verdict is not known yet, so the connection is told to go on; a refusal
            // comes later as a close from Receive.
            mailboxes.front()->Post([this, from, packet] { Receive(from, packet); });
            return true;
        },
        [this, address](ConnectionId closed, std::chrono::milliseconds silentFor) {
            mailboxes.front()->Post([this, closed, address, silentFor] {
                // Does nothing if CloseServed has already removed the id; the count and the game's
                // Disconnect are still handled here. Packets posted earlier by this connection run
                // first, as the mailbox keeps order.
                connections.erase(closed);
                if (const auto found = connectionsPerPeer.find(address);
                    found != connectionsPerPeer.end() && --found->second == 0) {
                    connectionsPerPeer.erase(found);
                }
                game.Disconnect(closed, silentFor);
            });
        },
        log);
    Mailbox* thread = mailboxes[contextIndex].get();
    // The entry must exist before the game's Connect, or anything sent from there would find no
    // target. Flush then puts that output into the mailbox ahead of Start.
    connections.emplace(id, Served{connection, thread});
    game.Connect(id, connection->Peer());
    Flush();
    thread->Post([connection] { connection->Start(); });
}

void Server::DoAccept() {
    const std::size_t contextIndex = NextContext();
    // The new socket belongs to the chosen context, but the handler runs on the acceptor's, which
    // is the game's, so Accept may use the tables.
    acceptor.async_accept(
        ContextAt(contextIndex),
        [this, contextIndex](const asio::error_code& error, asio::ip::tcp::socket socket) {
            if (error == asio::error::operation_aborted) {
                return;
            }
            if (!error) {
                Accept(std::move(socket), contextIndex);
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
                // The timer resumes accepting; falling through to the call below would leave two
                // accepts pending.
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
        // Expiries are flushed before the stall checks are posted, so their frames precede a
        // stall's close in each mailbox. The timer is set again only after this work: 500 ms plus
        // 20 ms of work gives 520 ms between ticks.
        game.Tick();
        Flush();
        CloseStalled();
        DoTick();
    });
}

void Server::CloseStalled() {
    // The game knows how long each may be silent; the connection, on its own
    // thread, whether it was.
    for (const auto& [id, served] : connections) {
        // Computed here because the game may be asked only on its own thread; the posted check
        // carries the finished number. A timeout of 30 s with an allowance of 60 s, for example,
        // permits 90 s of silence.
        const auto idleLimit = options.Limits.IdleTimeout + game.IdleAllowance(id);
        served.Thread->Post([connection = served.Client, idleLimit] {
            if (auto reason = connection->FindStall(std::chrono::steady_clock::now(), idleLimit)) {
                connection->Close(*reason);
            }
        });
    }
}

void Server::Send(ConnectionId connection,
                  const NorvanePacketLibrary::Packets::BasePacket& packet) {
    // The span points at this function's parameter, which is enough because Broadcast has finished
    // with the ids when it returns.
    Broadcast(std::span{&connection, 1}, packet);
}

void Server::Close(ConnectionId connection, const std::string& reason) {
    if (const auto found = connections.find(connection); found != connections.end()) {
        CloseServed(found->second, reason);
    }
}

void Server::Broadcast(std::span<const ConnectionId> targets,
                       const NorvanePacketLibrary::Packets::BasePacket& packet) {
    std::uint16_t size = 0;
    std::vector<std::uint8_t> frame;
    try {
        frame = NorvanePacketLibrary::Packets::PacketSender::ToByteArray(packet, size);
    } catch (const NorvanePacketLibrary::IO::ProtocolError& error) {
        // A packet that cannot be framed reaches none of the targets, but their connections stay
        // open. Exceptions of other types pass on to the caller.
        for (const ConnectionId target : targets) {
            const auto found = connections.find(target);
            if (found != connections.end() && !found->second.Client->IsClosed()) {
                log("cannot send packet id " + std::to_string(packet.Id) + " to connection " +
                    std::to_string(target) + ": " + error.what());
            }
        }
        return;
    }
    frame.resize(size);
    // The bytes are const and jointly owned, so several threads can read them without a lock, and
    // they live until the last queued send is gone.
    const auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(frame));
    for (const ConnectionId target : targets) {
        const auto found = connections.find(target);
        // Ids no longer in the table are skipped silently, so the game may name a connection that
        // has just been closed.
        if (found != connections.end()) {
            outgoing.emplace_back(found->second.Thread, [client = found->second.Client, shared] {
                client->SendFrame(*shared);
            });
        }
    }
}

} // namespace DevServer

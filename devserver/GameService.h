#pragma once

#include "devserver/Clock.h"
#include "devserver/EventCache.h"
#include "devserver/EventStore.h"
#include "devserver/IPacketSink.h"
#include "devserver/Lobby.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/BasePacket.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace NorvanePacketLibrary::Packets {
class CreateEventPacket;
class EventDurationRequestPacket;
class EventRequestPacket;
class VersionPacket;
} // namespace NorvanePacketLibrary::Packets

namespace DevServer {

struct GameOptions {
    // Clients below this version are refused as out of date.
    NorvanePacketLibrary::Packets::Objects::SystemVersion MinVersion;
    // The organisers' event password; nullopt refuses every event creation.
    std::optional<std::string> EventPassword;
    std::uint32_t Seed{0}; // group keys and target positions
    // Event and duration requests of all connections together, each of
    // which walks the event list: sustained per second, and the burst.
    double LobbyRequestsPerSecond{400.0};
    double LobbyRequestBurst{800.0};
    // After a wrong signature, an address waits this long before its next
    // creation is checked, doubled for each further one up to the maximum;
    // and every address waits the global pause, so guesses from many
    // connections or addresses add up to a few a second at most.
    Support::TimeSpan SignaturePause{std::chrono::milliseconds{500}};
    Support::TimeSpan MaxSignaturePause{std::chrono::seconds{30}};
    Support::TimeSpan GlobalSignaturePause{std::chrono::milliseconds{200}};
    // A line for every member state change; without it, the changes are
    // counted and logged as one line per Lobby::STATE_COUNT_INTERVAL, since a
    // thousand players change states thousands of times a second.
    bool IsEachStateLogged{false};
};

// The server's side of the protocol for every connection: the version check,
// the events, and the group requests that it hands to the lobby. Pure logic
// without sockets; the server's I/O thread calls it.
class GameService {
public:
    GameService(IPacketSink& sink, EventStore& store, const IClock& clock, GameOptions options,
                Log log);

    void Connect(ConnectionId connection, const std::string& peer);
    // Handles one packet of the connection. Returns false when the connection
    // must be closed: anything but the version (or a rejoin of a kept group
    // place, or an event creation) before the version check passed.
    bool Receive(ConnectionId connection, const NorvanePacketLibrary::Packets::BasePacket& packet);
    // The connection is gone; see Lobby::Disconnect.
    void Disconnect(ConnectionId connection,
                    std::chrono::milliseconds silentFor = std::chrono::milliseconds{0});
    // Expiries of the lobby, and changes that wait for the store; called
    // about twice a second.
    void Tick();
    // Writes the changes of the handlers so far to the store, in one
    // transaction: called before replies go out, so that none tells of a
    // change a restart would not find.
    void Commit() { store.Write(); }
    // See Lobby::IdleAllowance.
    std::chrono::milliseconds IdleAllowance(ConnectionId connection) const {
        return lobby.IdleAllowance(connection);
    }

    // Whether a client version is at least `minimum`, comparing major, minor,
    // build and revision in that order (a missing part counts as -1).
    static bool
    IsVersionAccepted(const NorvanePacketLibrary::Packets::Objects::Version& version,
                      const NorvanePacketLibrary::Packets::Objects::SystemVersion& minimum);
    // Stores the demonstration event unless one with its name runs now.
    static std::int32_t EnsureDemoEvent(EventStore& store, Support::DateTime now);
    static constexpr const char* DEMO_EVENT_NAME = "Demo run";

    const Lobby& GetLobby() const { return lobby; }

private:
    struct Session {
        std::string Peer;
        std::string PeerAddress;
        bool IsVerified{false}; // passed the version check, or came back without it
        bool IsRefused{false};  // sent a version that was turned down
    };

    void CheckVersion(ConnectionId connection, Session& session,
                      const NorvanePacketLibrary::Packets::VersionPacket& packet);
    void CreateEvent(ConnectionId connection,
                     const NorvanePacketLibrary::Packets::CreateEventPacket& packet);
    void
    SendEventDurations(ConnectionId connection,
                       const NorvanePacketLibrary::Packets::EventDurationRequestPacket& packet);
    void SendEvents(ConnectionId connection,
                    const NorvanePacketLibrary::Packets::EventRequestPacket& packet);
    void Refuse(ConnectionId connection, const std::string& text);
    // Takes one request from the lobby's budget; false when it is spent.
    bool TakeLobbyRequest();
    // The wait before the address's next signature check, if it must wait.
    std::optional<Support::TimeSpan> SignatureWait(const std::string& address,
                                                   Support::DateTime now) const;
    void NoteWrongSignature(const std::string& address, Support::DateTime now);

    struct SignatureFailures {
        int Count{0};
        Support::DateTime CheckFrom; // no check before
    };

    IPacketSink& sink;
    EventStore& store;
    const IClock& clock;
    GameOptions options;
    Log log;
    EventCache events;
    Lobby lobby;
    std::unordered_map<ConnectionId, Session> sessions;
    double lobbyTokens;
    Support::DateTime lobbyRefilledAt;
    std::unordered_map<std::string, SignatureFailures> signatureFailures; // by address
    Support::DateTime anySignatureCheckFrom;
};

} // namespace DevServer

#pragma once

#include "devserver/Clock.h"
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
    void Disconnect(ConnectionId connection);
    // Expiries of the lobby; called about twice a second.
    void Tick();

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

    IPacketSink& sink;
    EventStore& store;
    const IClock& clock;
    GameOptions options;
    Log log;
    Lobby lobby;
    std::unordered_map<ConnectionId, Session> sessions;
};

} // namespace DevServer

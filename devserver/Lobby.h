#pragma once

#include "devserver/Clock.h"
#include "devserver/EventCache.h"
#include "devserver/EventStore.h"
#include "devserver/Group.h"
#include "devserver/IPacketSink.h"
#include "protocol/packets/CreateGroupPacket.h"
#include "protocol/packets/JoinGroupRequestPacket.h"
#include "protocol/packets/NotificationPacket.h"
#include "protocol/packets/RunFinishPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>

namespace DevServer {

// Every group of the server, by key, and which connection belongs to which
// group. It turns the group requests of connections into group changes and
// finishes groups into the store. Not thread-safe: the server's I/O thread
// calls it.
class Lobby {
public:
    // A lost member's slot is kept this long for a rejoin.
    static constexpr Support::TimeSpan SLOT_KEEP_TIME = std::chrono::seconds{60};
    // The slot of a member that never showed it heard the answer to its join
    // or creation, kept for the repeat of that request: a client repeats it
    // as soon as it is connected again, and a place nobody takes back must
    // not keep a waiting group from being whole.
    static constexpr Support::TimeSpan UNANSWERED_SLOT_KEEP_TIME = std::chrono::seconds{30};
    // A run whose report is this late after its limit is ended by the server
    // (the countdown before a run takes about 3 s).
    static constexpr Support::TimeSpan RUN_REPORT_GRACE = std::chrono::seconds{30};
    static constexpr int HIGH_SCORE_COUNT = 10;
    // Group and player names, in UTF-8 bytes. Four members and ten high
    // scores must fit one results frame.
    static constexpr std::size_t MAX_NAME_BYTES = 100;
    static constexpr std::size_t KEY_LENGTH = 6;
    // Upper-case letters and digits without the look-alikes I, O, 0 and 1.
    static constexpr std::string_view KEY_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

    // Member state changes are counted and logged once per this interval,
    // unless each is logged.
    static constexpr Support::TimeSpan STATE_COUNT_INTERVAL = std::chrono::seconds{10};

    // Restores the groups in progress that the store keeps, every member's
    // place kept for a rejoin.
    Lobby(IPacketSink& sink, EventStore& store, EventCache& events, const IClock& clock, Log log,
          std::uint32_t seed, bool isEachStateLogged = false);

    void CreateGroup(ConnectionId connection,
                     const NorvanePacketLibrary::Packets::CreateGroupPacket& packet);
    // A first join (PlayerIdentifier 0) or a rejoin of a kept slot. Returns
    // whether the connection is a member of the group afterwards.
    bool JoinGroup(ConnectionId connection,
                   const NorvanePacketLibrary::Packets::JoinGroupRequestPacket& packet);
    void ChangeState(ConnectionId connection, NorvanePacketLibrary::Packets::PlayerState state);
    void FinishRun(ConnectionId connection,
                   const NorvanePacketLibrary::Packets::RunFinishPacket& packet);
    void Notify(ConnectionId connection,
                NorvanePacketLibrary::Packets::NotificationPacket::Notification reason);
    // The connection is gone; its member slot is kept for SLOT_KEEP_TIME.
    // `silentFor`: the line died that long before the loss was noticed.
    void Disconnect(ConnectionId connection,
                    std::chrono::milliseconds silentFor = std::chrono::milliseconds{0});
    // Expires slots and overdue runs; called about twice a second.
    void Tick();
    // How much longer than others the connection may stay silent: a member
    // of a group that still plays waits while the others run.
    std::chrono::milliseconds IdleAllowance(ConnectionId connection) const;

    // For tests and logs; nullptr when no group has the key.
    const Group* FindGroup(const std::string& key) const;

private:
    Group* GroupOf(ConnectionId connection);
    // A join or creation from a connection in no group, repeated because
    // its answer went with a lost connection: the place it was given is
    // taken back instead of a second one (or a duplicate name). False when
    // no such place waits in `group`.
    bool TakeBackUnanswered(ConnectionId connection, Group& group,
                            const std::optional<std::string>& playerName);
    // Whether a finished group of the event, stored or queued, has a name
    // with this GroupName::ComparisonKey.
    bool IsNameOfAFinishedGroup(std::int32_t eventId, const std::string& nameKey);
    void Leave(ConnectionId connection);
    // After any change: finishes the group or starts its next run, and
    // stores it.
    void Advance(Group& group);
    // Queues the group's state for the store, for a restart of the server;
    // the server writes it before the replies go out (GameService::Commit).
    void Save(const Group& group);
    void RemoveIfEmpty(const std::string& key);
    std::string NewKey();
    // The line of the state changes counted since the last one, when the
    // interval has passed and there were any.
    void LogStateCounts(Support::DateTime now);
    void Fail(ConnectionId connection,
              NorvanePacketLibrary::Packets::ServerFailMessagePacket::FailMessage message,
              const std::string& text);

    IPacketSink& sink;
    EventStore& store;
    EventCache& events;
    const IClock& clock;
    Log log;
    std::mt19937 random;
    std::map<std::string, std::unique_ptr<Group>> groups;            // by key
    std::unordered_map<ConnectionId, std::string> groupOfConnection; // connected members only
    bool isEachStateLogged;
    std::array<std::uint64_t, 3> stateChanges{}; // Idle, Scanning, Ready
    Support::DateTime stateCountsSince;
    std::unordered_map<std::string, std::vector<std::uint8_t>> savedSnapshots; // by key
};

} // namespace DevServer

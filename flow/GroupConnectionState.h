#pragma once

#include "engine/ObjectRef.h"
#include "flow/GameState.h"
#include "protocol/filters/DateFilter.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/EventDurationPacket.h"
#include "protocol/packets/EventDurationResponsePacket.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "screens/WarningOverlay.h"
#include "support/DateTime.h"

#include <memory>
#include <optional>
#include <string>

class GameScreen;
class IGroupConnectionScreen;

// The lobby: the home screen shows the current or next event, and the
// player joins a group by its key or creates one for an event. When the
// server sends the group's information the group connection starts (so
// that nothing the server says about the group is lost) and the game
// information screen is shown; continuing from it records the run's
// parameters and enters the waiting room with that information. Main loop
// only.
//
// The server answers the lobby's requests one by one, in order, without
// naming the request: each answer goes to the oldest pending request that
// it can answer, so the home screen shows only the answer to its own event
// request and the create screen only its list. Every request is asked
// again on each new connection until answered: a join or create whose
// connection is lost before the answer shows the no-connection warning and
// goes again once connected (the server gives back the place of a request
// whose answer it could not deliver).
class GroupConnectionState : public GameState {
public:
    using EventDurationPacket = NorvanePacketLibrary::Packets::EventDurationPacket;
    using EventDurationResponsePacket = NorvanePacketLibrary::Packets::EventDurationResponsePacket;
    using GroupInformationPacket = NorvanePacketLibrary::Packets::GroupInformationPacket;
    using ServerFailMessagePacket = NorvanePacketLibrary::Packets::ServerFailMessagePacket;

    // Shown when the event request is refused.
    static constexpr const char* PLACEHOLDER_EVENT_NAME = "Test event";

    void Enter() override;
    void Exit() override;

    // The home screen's buttons: open the join or the create screen.
    void OnJoinGroupButtonPressed();
    void OnCreateGroupButtonPressed();
    // The join screen's confirm (the key as the screen stored it, in capitals).
    void OnJoinGroupButtonPressed(const std::string& groupKey);
    // The create screen's confirm (the name exactly as typed).
    void OnCreateGroupButtonPressed(const std::string& groupName);
    // The home button of the join and the create screen. The event already
    // held is shown again; nothing is requested.
    void OnHomeButtonPressed();

    // The held event on the home screen; nothing without one. The time left
    // never shows below zero.
    void ShowEventInfo();
    void OnEventsReceived(const std::shared_ptr<EventDurationResponsePacket>& packet);
    void OnFailMessageReceived(const std::shared_ptr<ServerFailMessagePacket>& packet);
    void OnGroupInformationPacketReceived(const std::shared_ptr<GroupInformationPacket>& packet);

    // The event that the home screen shows; nullptr while none is known.
    const std::shared_ptr<EventDurationPacket>& EventTimePacket() const { return eventTimePacket; }

    // EventId 0, "Test event", from now + 2 h to now + 4 h 15 min (UTC).
    static std::shared_ptr<EventDurationPacket> PlaceholderEvent(const Support::DateTime& utcNow);
    // The warning that a refusal shows.
    static WarningOverlay::Warning WarningFor(ServerFailMessagePacket::FailMessage message);

private:
    void ActivateHomeScreen();
    // The join or create screen the player opened last; nullptr before.
    IGroupConnectionScreen* GroupConnectionScreen() const;
    // False, after the NoConnection warning, without a connection.
    bool IsConnectedOrWarn();
    // Sends the join or create request, unless there is no connection to
    // send it on (a warning then); asked again on each new connection.
    void RequestGroup(std::shared_ptr<const NorvanePacketLibrary::Packets::BasePacket> packet,
                      const char* what);
    void OnConnectionLost();
    // Drops the join or create that waits, with the warning (and the
    // server's reason, if it gave one).
    void GiveUpGroupRequest(WarningOverlay::Warning warning,
                            const std::optional<std::string>& reason = std::nullopt);
    std::shared_ptr<PendingRequest>
    RequestEvents(NorvanePacketLibrary::Packets::Filters::DateFilter second);

    Engine::ObjectRef<GameScreen> groupConnectionScreen;
    std::shared_ptr<EventDurationPacket> eventTimePacket;
    std::shared_ptr<PendingRequest> homeEvents;     // the entry's event request
    std::shared_ptr<PendingRequest> createEvents;   // the create screen's list
    std::shared_ptr<PendingRequest> groupRequest;   // a join or a create
    std::shared_ptr<GroupInformationPacket> joined; // the newest information, once a member
};

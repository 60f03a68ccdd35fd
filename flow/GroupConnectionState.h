#pragma once

#include "engine/ObjectRef.h"
#include "flow/GameState.h"
#include "protocol/filters/DateFilter.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/EventDurationPacket.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "screens/WarningOverlay.h"
#include "support/DateTime.h"
#include "support/HandlerList.h"

#include <memory>
#include <string>

class GameScreen;
class IGroupConnectionScreen;

// The lobby: the home screen shows the current or next event, and the
// player joins a group by its key or creates one for an event. When the
// server sends the group's information the game information screen is
// shown; continuing from it records the run's parameters and enters the
// waiting room with that information. Main loop only.
//
// Every listener is registered with this state as its owner, so one
// StopReceivingServerPackets(this) removes them all: on exit, on the home
// button and after a refused join or create. The entry's two listeners (the
// event answer and the event refusal) therefore also see the answers meant
// for the create screen and for a join or create while they are registered.
class GroupConnectionState : public GameState {
public:
    using EventDurationPacket = NorvanePacketLibrary::Packets::EventDurationPacket;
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

    // The held event on the home screen; nothing without one.
    void ShowEventInfo();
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
    // Also treats a loss of the connection before the answer as a refusal
    // for want of a connection: the request or its answer went with it.
    void ListenForGroupAnswer();
    void OnConnectionLostBeforeAnswer();
    void StopWatchingConnection();
    // Sends on the connection's client; false (after a warning line) when
    // the packet could not be framed.
    bool Send(const NorvanePacketLibrary::Packets::BasePacket& packet, const char* what);
    void RequestEvents(NorvanePacketLibrary::Packets::Filters::DateFilter second);

    Engine::ObjectRef<GameScreen> groupConnectionScreen;
    std::shared_ptr<EventDurationPacket> eventTimePacket;
    Support::HandlerList<void()>::Token connectionEndedToken{0}; // 0: no answer awaited
};

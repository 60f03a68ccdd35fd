/*
 * Runs the lobby, from the first event request to the hand-over of a joined group to the next
 * state. Enter installs the packet handlers and asks for events; the screens' buttons call back
 * into the state, which turns them into requests held as PendingRequest objects. Incoming answers
 * and refusals are matched against those objects, and MarkAnswered serves both for a real answer
 * and for giving a request up. Group information is kept in joined, which the game information
 * screen's callback reads when the player continues.
 */
#include "flow/GroupConnectionState.h"

#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "flow/GameStateMachine.h"
#include "flow/GroupFlow.h"
#include "flow/StateCallback.h"
#include "flow/WaitForScanningState.h"
#include "group/GroupConnection.h"
#include "group/Persistence.h"
#include "group/RunData.h"
#include "group/ServerNumbers.h"
#include "protocol/filters/DateFilter.h"
#include "protocol/packets/CreateGroupPacket.h"
#include "protocol/packets/EventDurationRequestPacket.h"
#include "protocol/packets/EventDurationResponsePacket.h"
#include "protocol/packets/GroupFinishedPacket.h"
#include "protocol/packets/JoinGroupRequestPacket.h"
#include "protocol/packets/Packets.h"
#include "screens/CreateGroupScreen.h"
#include "screens/GameInfoScreen.h"
#include "screens/HomeScreen.h"
#include "screens/JoinGroupScreen.h"

#include <algorithm>
#include <chrono>

using NorvanePacketLibrary::Packets::BasePacket;
using NorvanePacketLibrary::Packets::CreateGroupPacket;
using NorvanePacketLibrary::Packets::EventDurationRequestPacket;
using NorvanePacketLibrary::Packets::GroupFinishedPacket;
using NorvanePacketLibrary::Packets::JoinGroupRequestPacket;
using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::Filters::DateFilter;
using FailMessage = NorvanePacketLibrary::Packets::ServerFailMessagePacket::FailMessage;

// Leftovers of an earlier visit are cleared before the handlers go in, so that an old request or
// membership cannot claim a new packet. homeEvents needs no reset because the last line replaces
// it. eventTimePacket is kept, so going home before the new answer comes shows the event known
// from the last visit.
void GroupConnectionState::Enter() {
    ActivateHomeScreen();
    joined.reset();
    groupRequest.reset();
    createEvents.reset();
    Subscription().OnPacket<EventDurationResponsePacket>(
        Packets::EventDurationResponsePacket,
        [this](const std::shared_ptr<EventDurationResponsePacket>& packet) {
            OnEventsReceived(packet);
        });
    Subscription().OnPacket<ServerFailMessagePacket>(
        Packets::ServerFailMessage, [this](const std::shared_ptr<ServerFailMessagePacket>& packet) {
            OnFailMessageReceived(packet);
        });
    Subscription().OnPacket<GroupInformationPacket>(
        Packets::GroupInformation, [this](const std::shared_ptr<GroupInformationPacket>& packet) {
            OnGroupInformationPacketReceived(packet);
        });
    Subscription().OnConnectionEnded([this] { OnConnectionLost(); });
    // Between the group's information and the waiting room.
    Subscription().OnPacket<GroupFinishedPacket>(
        Packets::GroupFinishedPacket, [this](const std::shared_ptr<GroupFinishedPacket>& packet) {
            // Until joined is set the player has no group here whose results could be shown, so
            // the packet is dropped.
            if (joined) {
                GroupFlow::ShowResults(*this, packet);
            }
        });
    GroupFlow::GoHomeWhenRejoinRefused(*this);
    homeEvents = RequestEvents(DateFilter::Next);
}

void GroupConnectionState::Exit() {
    // The overlay is shared by all states and would otherwise carry a lobby warning, such as the
    // one for a lost connection, into the next state.
    WarningOverlay::Instance().Hide();
}

void GroupConnectionState::OnJoinGroupButtonPressed() {
    JoinGroupScreen* screen = JoinGroupScreen::Instance();
    // Stored before the null check, so that later warnings go to the screen opened last and not to
    // one opened earlier.
    groupConnectionScreen = screen;
    if (screen == nullptr) {
        return;
    }
    screen->Activate(
        StateCallback::WhileCurrent(*this,
                                    [](GroupConnectionState& state, const std::string& groupKey) {
                                        state.OnJoinGroupButtonPressed(groupKey);
                                    }),
        StateCallback::WhileCurrent(
            *this, [](GroupConnectionState& state) { state.OnHomeButtonPressed(); }));
}

void GroupConnectionState::OnCreateGroupButtonPressed() {
    CreateGroupScreen* screen = CreateGroupScreen::Instance();
    groupConnectionScreen = screen;
    if (screen == nullptr) {
        return;
    }
    screen->Activate(
        StateCallback::WhileCurrent(*this,
                                    [](GroupConnectionState& state, const std::string& groupName) {
                                        state.OnCreateGroupButtonPressed(groupName);
                                    }),
        StateCallback::WhileCurrent(
            *this, [](GroupConnectionState& state) { state.OnHomeButtonPressed(); }));
    // Opening the screen twice before the first list arrives leaves two requests on their way.
    // Only the new one stays pending: the first answer is credited to it, and the second finds
    // nothing pending and is dropped in OnEventsReceived.
    if (createEvents) {
        createEvents->MarkAnswered(); // its answer fills the screen all the same
    }
    createEvents = RequestEvents(DateFilter::History);
}

void GroupConnectionState::OnJoinGroupButtonPressed(const std::string& groupKey) {
    // Players copy the key with the "#" the waiting room shows; the server
    // knows it without.
    const std::string key = groupKey.starts_with('#') ? groupKey.substr(1) : groupKey;
    RequestGroup(std::make_shared<JoinGroupRequestPacket>(key, Persistence::Username(), 0),
                 "the join request");
}

void GroupConnectionState::OnCreateGroupButtonPressed(const std::string& groupName) {
    // RequestGroup checks the connection again, but checking here first means that a player with
    // neither a connection nor a selected event is told about the connection.
    if (!IsConnectedOrWarn()) {
        return;
    }
    CreateGroupScreen* createScreen = CreateGroupScreen::Instance();
    const std::shared_ptr<EventDurationPacket> selected =
        createScreen != nullptr ? createScreen->SelectedEvent() : nullptr;
    if (selected == nullptr) {
        if (IGroupConnectionScreen* screen = GroupConnectionScreen()) {
            screen->ReactivateWithWarning(WarningOverlay::Warning::NoSelectedEvent);
        }
        return;
    }
    RequestGroup(
        std::make_shared<CreateGroupPacket>(groupName, Persistence::Username(), selected->EventId),
        "the create request");
}

bool GroupConnectionState::IsConnectedOrWarn() {
    const ClientConnection* connection = clientConnection();
    if (connection != nullptr && connection->IsConnected()) {
        return true;
    }
    if (IGroupConnectionScreen* screen = GroupConnectionScreen()) {
        screen->ReactivateWithWarning(WarningOverlay::Warning::NoConnection);
    }
    return false;
}

// Keeps at most one join or create pending, since OnGroupInformationPacketReceived credits the
// group's information to whatever groupRequest holds.
void GroupConnectionState::RequestGroup(std::shared_ptr<const BasePacket> packet,
                                        const char* what) {
    if (!IsConnectedOrWarn()) {
        return;
    }
    if (groupRequest) {
        groupRequest->MarkAnswered(); // a second confirm: one answer is enough
    }
    // The same request again on each new connection until an answer comes:
    // the request, or its answer, may have gone with the old one. A server
    // that gave a place to a request whose answer was lost gives that place
    // back for its repeat.
    groupRequest =
        Subscription().Request(std::move(packet), what, Subscription().ConnectionStarts());
    // Two causes are told apart by the connection's state. If it is still up, repeating the packet
    // would not help and the request is given up; if it dropped while sending, the request stays
    // pending for the next connection. The unchecked pointer relies on IsConnectedOrWarn having
    // passed above.
    if (!groupRequest->WasSent()) {
        if (clientConnection()->IsConnected()) {
            // It could not be framed (a log line).
            GiveUpGroupRequest(WarningOverlay::Warning::Other);
        } else {
            OnConnectionLost(); // lost on the way out: it goes on the next connection
        }
    }
}

void GroupConnectionState::OnHomeButtonPressed() {
    WarningOverlay::Instance().Hide();
    // Once marked, the request no longer counts as pending, so group information that still
    // arrives for it is ignored unless the player had already joined. createEvents is left
    // pending, so that its answer still finds its own request and is not taken for another's.
    if (groupRequest) {
        groupRequest->MarkAnswered();
    }
    ActivateHomeScreen();
    ShowEventInfo();
}

void GroupConnectionState::ShowEventInfo() {
    if (!eventTimePacket) {
        return;
    }
    HomeScreen* screen = HomeScreen::Instance();
    if (screen == nullptr) {
        return;
    }
    const Support::DateTime now = Support::DateTime::UtcNow();
    // With an event from 14:00 to 16:15, 13:00 shows a future event one hour away and 15:00 an
    // active one with 1 h 15 min left. At 17:00 the difference is minus 45 minutes, which is
    // raised to zero. The start moment itself already counts as active.
    if (now < eventTimePacket->StartTime) {
        screen->SetFutureEventInfo(eventTimePacket->Name, eventTimePacket->StartTime,
                                   eventTimePacket->StartTime - now);
    } else {
        // An event that ended meanwhile has no time left, never less.
        screen->SetActiveEventInfo(eventTimePacket->Name,
                                   std::max(eventTimePacket->EndTime - now, Support::TimeSpan{0}));
    }
}

void GroupConnectionState::OnEventsReceived(
    const std::shared_ptr<EventDurationResponsePacket>& packet) {
    // groupRequest is not a candidate, because an event list never answers a join or a create.
    // createEvents is null until the create screen has been opened.
    PendingRequest* answered = PendingRequest::Oldest({homeEvents.get(), createEvents.get()});
    if (answered == nullptr) {
        return; // for a request given up
    }
    answered->MarkAnswered();
    if (answered == homeEvents.get()) {
        const auto& events = packet->EventDurations;
        // Only the first event is used. A missing or empty list clears the held event, and
        // ShowEventInfo then returns without touching the home screen.
        eventTimePacket = events && !events->empty() ? events->front() : nullptr;
        ShowEventInfo();
    } else if (CreateGroupScreen* screen = CreateGroupScreen::Instance()) {
        screen->SetEvents(packet->EventDurations);
    }
}

void GroupConnectionState::OnFailMessageReceived(
    const std::shared_ptr<ServerFailMessagePacket>& packet) {
    // A refusal can belong to any of the three kinds of request, so all of them compete by age.
    // With a home request sent before a join, the first refusal goes to the home request and the
    // join keeps waiting.
    PendingRequest* answered =
        PendingRequest::Oldest({homeEvents.get(), createEvents.get(), groupRequest.get()});
    if (answered == nullptr) {
        return;
    }
    if (answered == groupRequest.get()) {
        GiveUpGroupRequest(WarningFor(packet->Message), packet->Reason());
        return;
    }
    // For the create screen's list, marking is all that happens. A refused home request also gets
    // the placeholder, which starts two hours ahead and so appears as a future event.
    answered->MarkAnswered();
    if (answered == homeEvents.get()) {
        eventTimePacket = PlaceholderEvent(Support::DateTime::UtcNow());
        ShowEventInfo();
    }
}

void GroupConnectionState::OnGroupInformationPacketReceived(
    const std::shared_ptr<GroupInformationPacket>& packet) {
    // Information is accepted in two cases: as the answer to the pending join or create, or as an
    // update once the player is a member. An update replaces joined and passes through the same
    // steps again.
    if (groupRequest && groupRequest->IsPending()) {
        groupRequest->MarkAnswered();
        WarningOverlay::Instance().Hide(); // a lost connection's, while it waited
    } else if (!joined) {
        return; // the answer to a request given up
    }
    joined = packet;
    // From now on the group's own packets reach the group model.
    GroupConnection::Instance().ContinueConnection(*packet);
    GameInfoScreen* screen = GameInfoScreen::Instance();
    if (screen == nullptr) {
        return;
    }
    screen->Activate(StateCallback::WhileCurrent(*this, [](GroupConnectionState& state) {
        // Reads state.joined at the moment the player continues, not the packet that opened the
        // screen, so newer information received in between is used.
        const std::shared_ptr<GroupInformationPacket> info = state.joined;
        RunData& runData = RunData::Instance();
        // RunData is filled before the state change because later states depend on it:
        // GameplayState compares PlayerID with the finish confirmations, and
        // GroupFlow::GroupTimeLeft reads TimeLimit, where 0 means that no group limit applies.
        runData.TargetGoal = info->TargetCount;
        runData.PlayerID = info->LocalPlayerIdentifier;
        runData.TimeLimit = ServerNumbers::Seconds(info->TimeLimit, 0.0F, "the group's time limit");
        if (GameStateMachine* machine = state.stateMachine()) {
            machine->StartState<WaitForScanningState>(
                std::make_shared<WaitForScanningState::WaitForScanningStateData>(info), true);
        }
    }));
}

std::shared_ptr<GroupConnectionState::EventDurationPacket>
GroupConnectionState::PlaceholderEvent(const Support::DateTime& utcNow) {
    using std::chrono::hours;
    using std::chrono::minutes;
    return std::make_shared<EventDurationPacket>(0, PLACEHOLDER_EVENT_NAME, utcNow + hours(2),
                                                 utcNow + hours(4) + minutes(15));
}

WarningOverlay::Warning GroupConnectionState::WarningFor(FailMessage message) {
    switch (message) {
    case FailMessage::InvalidKey:
        return WarningOverlay::Warning::InvalidGroupKey;
    case FailMessage::DuplicateGroupName:
        return WarningOverlay::Warning::DuplicateGroupName;
    case FailMessage::GroupIsFull:
        return WarningOverlay::Warning::GroupIsFull;
    default:
        return WarningOverlay::Warning::Other;
    }
}

void GroupConnectionState::ActivateHomeScreen() {
    if (HomeScreen* screen = HomeScreen::Instance()) {
        // The handlers without an argument open a screen; their overloads that take a string send
        // the request.
        screen->Activate(
            StateCallback::WhileCurrent(
                *this, [](GroupConnectionState& state) { state.OnJoinGroupButtonPressed(); }),
            StateCallback::WhileCurrent(
                *this, [](GroupConnectionState& state) { state.OnCreateGroupButtonPressed(); }));
    }
}

IGroupConnectionScreen* GroupConnectionState::GroupConnectionScreen() const {
    // The reference is held as a GameScreen and cast across to the interface. A null reference
    // gives a null result, so callers check it before each use.
    return dynamic_cast<IGroupConnectionScreen*>(groupConnectionScreen.Get());
}

void GroupConnectionState::OnConnectionLost() {
    // Every request goes again on the next connection by itself. A player
    // who waits for a group hears why it takes longer; the screen stays
    // locked on the request, which home gives up.
    if (groupRequest && groupRequest->IsPending()) {
        WarningOverlay::Instance().ShowWarning(WarningOverlay::Warning::NoConnection);
    }
}

void GroupConnectionState::GiveUpGroupRequest(WarningOverlay::Warning warning,
                                              const std::optional<std::string>& reason) {
    // The object stays in groupRequest but is no longer pending, so it is not repeated on a new
    // connection and a later loss of connection raises no warning for it.
    if (groupRequest) {
        groupRequest->MarkAnswered();
    }
    if (IGroupConnectionScreen* screen = GroupConnectionScreen()) {
        screen->ReactivateWithWarning(warning, reason);
    }
}

// Both requests ask for current events and differ in the second filter: Next for the home screen,
// History for the create screen.
std::shared_ptr<PendingRequest> GroupConnectionState::RequestEvents(DateFilter second) {
    return Subscription().Request(std::make_shared<EventDurationRequestPacket>(
                                      std::vector<DateFilter>{DateFilter::Current, second}),
                                  "the event request", Subscription().ConnectionStarts());
}

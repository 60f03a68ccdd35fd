#include "flow/GroupConnectionState.h"

#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "flow/GameStateMachine.h"
#include "flow/WaitForScanningState.h"
#include "group/Persistence.h"
#include "group/RunData.h"
#include "protocol/filters/DateFilter.h"
#include "protocol/packets/CreateGroupPacket.h"
#include "protocol/packets/EventDurationRequestPacket.h"
#include "protocol/packets/EventDurationResponsePacket.h"
#include "protocol/packets/JoinGroupRequestPacket.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/Packets.h"
#include "screens/CreateGroupScreen.h"
#include "screens/GameInfoScreen.h"
#include "screens/HomeScreen.h"
#include "screens/JoinGroupScreen.h"

#include <chrono>
#include <exception>

using NorvanePacketLibrary::Packets::BasePacket;
using NorvanePacketLibrary::Packets::CreateGroupPacket;
using NorvanePacketLibrary::Packets::EventDurationRequestPacket;
using NorvanePacketLibrary::Packets::EventDurationResponsePacket;
using NorvanePacketLibrary::Packets::JoinGroupRequestPacket;
using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::PacketSender;
using NorvanePacketLibrary::Packets::Filters::DateFilter;
using FailMessage = NorvanePacketLibrary::Packets::ServerFailMessagePacket::FailMessage;

void GroupConnectionState::Enter() {
    ActivateHomeScreen();
    ClientConnection* connection = clientConnection();
    if (connection == nullptr) {
        return;
    }
    connection->WaitForServerPacket<EventDurationResponsePacket>(
        Packets::EventDurationResponsePacket, this,
        [this](const std::shared_ptr<EventDurationResponsePacket>& packet) {
            const auto& events = packet->EventDurations;
            eventTimePacket = events && !events->empty() ? events->front() : nullptr;
            ShowEventInfo();
        });
    connection->WaitForServerPacket<ServerFailMessagePacket>(
        Packets::ServerFailMessage, this,
        [this](const std::shared_ptr<ServerFailMessagePacket>& /*packet*/) {
            eventTimePacket = PlaceholderEvent(Support::DateTime::UtcNow());
            ShowEventInfo();
        });
    RequestEvents(DateFilter::Next);
}

void GroupConnectionState::Exit() {
    StopWatchingConnection();
    WarningOverlay::Instance().Hide();
    if (ClientConnection* connection = clientConnection()) {
        connection->StopReceivingServerPackets(this);
    }
}

void GroupConnectionState::OnJoinGroupButtonPressed() {
    JoinGroupScreen* screen = JoinGroupScreen::Instance();
    groupConnectionScreen = screen;
    if (screen == nullptr) {
        return;
    }
    screen->Activate([this](const std::string& groupKey) { OnJoinGroupButtonPressed(groupKey); },
                     [this] { OnHomeButtonPressed(); });
}

void GroupConnectionState::OnCreateGroupButtonPressed() {
    CreateGroupScreen* screen = CreateGroupScreen::Instance();
    groupConnectionScreen = screen;
    if (screen == nullptr) {
        return;
    }
    screen->Activate(
        [this](const std::string& groupName) { OnCreateGroupButtonPressed(groupName); },
        [this] { OnHomeButtonPressed(); });
    if (ClientConnection* connection = clientConnection()) {
        connection->WaitForServerPacket<EventDurationResponsePacket>(
            Packets::EventDurationResponsePacket, this,
            [target = Engine::ObjectRef<CreateGroupScreen>(screen)](
                const std::shared_ptr<EventDurationResponsePacket>& packet) {
                if (CreateGroupScreen* live = target.Get()) {
                    live->SetEvents(packet->EventDurations);
                }
            });
    }
    RequestEvents(DateFilter::History);
}

void GroupConnectionState::OnJoinGroupButtonPressed(const std::string& groupKey) {
    IGroupConnectionScreen* screen = GroupConnectionScreen();
    ClientConnection* connection = clientConnection();
    if (connection == nullptr || !connection->IsConnected()) {
        if (screen != nullptr) {
            screen->ReactivateWithWarning(WarningOverlay::Warning::NoConnection);
        }
        return;
    }
    // Players copy the key with the "#" the waiting room shows; the server
    // knows it without.
    const std::string key = groupKey.starts_with('#') ? groupKey.substr(1) : groupKey;
    ListenForGroupAnswer();
    if (!Send(JoinGroupRequestPacket(key, Persistence::Username(), 0), "the join request")) {
        OnFailMessageReceived(
            std::make_shared<ServerFailMessagePacket>(FailMessage::InvalidRequest));
    }
}

void GroupConnectionState::OnCreateGroupButtonPressed(const std::string& groupName) {
    IGroupConnectionScreen* screen = GroupConnectionScreen();
    ClientConnection* connection = clientConnection();
    if (connection == nullptr || !connection->IsConnected()) {
        if (screen != nullptr) {
            screen->ReactivateWithWarning(WarningOverlay::Warning::NoConnection);
        }
        return;
    }
    CreateGroupScreen* createScreen = CreateGroupScreen::Instance();
    const std::shared_ptr<EventDurationPacket> selected =
        createScreen != nullptr ? createScreen->SelectedEvent() : nullptr;
    if (!selected) {
        if (screen != nullptr) {
            screen->ReactivateWithWarning(WarningOverlay::Warning::NoSelectedEvent);
        }
        return;
    }
    ListenForGroupAnswer();
    if (!Send(CreateGroupPacket(groupName, Persistence::Username(), selected->EventId),
              "the create request")) {
        OnFailMessageReceived(
            std::make_shared<ServerFailMessagePacket>(FailMessage::InvalidRequest));
    }
}

void GroupConnectionState::OnHomeButtonPressed() {
    StopWatchingConnection();
    WarningOverlay::Instance().Hide();
    if (ClientConnection* connection = clientConnection()) {
        connection->StopReceivingServerPackets(this);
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
    if (now < eventTimePacket->StartTime) {
        screen->SetFutureEventInfo(eventTimePacket->Name, eventTimePacket->StartTime,
                                   eventTimePacket->StartTime - now);
    } else {
        screen->SetActiveEventInfo(eventTimePacket->Name, eventTimePacket->EndTime - now);
    }
}

void GroupConnectionState::OnFailMessageReceived(
    const std::shared_ptr<ServerFailMessagePacket>& packet) {
    StopWatchingConnection();
    if (IGroupConnectionScreen* screen = GroupConnectionScreen()) {
        screen->ReactivateWithWarning(WarningFor(packet->Message), packet->Reason());
    }
    if (ClientConnection* connection = clientConnection()) {
        connection->StopReceivingServerPackets(this);
    }
}

void GroupConnectionState::OnGroupInformationPacketReceived(
    const std::shared_ptr<GroupInformationPacket>& packet) {
    StopWatchingConnection();
    GameInfoScreen* screen = GameInfoScreen::Instance();
    if (screen == nullptr) {
        return;
    }
    screen->Activate([self = Engine::ObjectRef<GroupConnectionState>(this), packet] {
        GroupConnectionState* state = self.Get();
        if (state == nullptr) {
            return;
        }
        RunData& runData = RunData::Instance();
        runData.TargetGoal = packet->TargetCount;
        runData.PlayerID = packet->LocalPlayerIdentifier;
        runData.TimeLimit = packet->TimeLimit;
        if (GameStateMachine* machine = state->stateMachine()) {
            machine->StartState<WaitForScanningState>(
                std::make_shared<WaitForScanningState::WaitForScanningStateData>(packet), true);
        }
    });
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
        screen->Activate([this] { OnJoinGroupButtonPressed(); },
                         [this] { OnCreateGroupButtonPressed(); });
    }
}

IGroupConnectionScreen* GroupConnectionState::GroupConnectionScreen() const {
    return dynamic_cast<IGroupConnectionScreen*>(groupConnectionScreen.Get());
}

void GroupConnectionState::ListenForGroupAnswer() {
    ClientConnection* connection = clientConnection();
    if (connectionEndedToken == 0) {
        connectionEndedToken = connection->OnConnectionEnded.Add(
            [self = Engine::ObjectRef<GroupConnectionState>(this)] {
                if (GroupConnectionState* state = self.Get()) {
                    state->OnConnectionLostBeforeAnswer();
                }
            });
    }
    connection->WaitForServerPacket<ServerFailMessagePacket>(
        Packets::ServerFailMessage, this,
        [this](const std::shared_ptr<ServerFailMessagePacket>& packet) {
            OnFailMessageReceived(packet);
        });
    connection->WaitForServerPacket<GroupInformationPacket>(
        Packets::GroupInformation, this,
        [this](const std::shared_ptr<GroupInformationPacket>& packet) {
            OnGroupInformationPacketReceived(packet);
        });
}

void GroupConnectionState::OnConnectionLostBeforeAnswer() {
    // Like a refusal: the screen takes input again and the next confirm
    // registers new listeners on the connection that comes back.
    StopWatchingConnection();
    if (IGroupConnectionScreen* screen = GroupConnectionScreen()) {
        screen->ReactivateWithWarning(WarningOverlay::Warning::NoConnection);
    }
    if (ClientConnection* connection = clientConnection()) {
        connection->StopReceivingServerPackets(this);
    }
}

void GroupConnectionState::StopWatchingConnection() {
    if (connectionEndedToken == 0) {
        return;
    }
    if (ClientConnection* connection = clientConnection()) {
        connection->OnConnectionEnded.Remove(connectionEndedToken);
    }
    connectionEndedToken = 0;
}

bool GroupConnectionState::Send(const BasePacket& packet, const char* what) {
    ClientConnection* connection = clientConnection();
    if (connection == nullptr) {
        return false;
    }
    try {
        // False when the connection is down: the request is lost like any
        // other send while the client reconnects.
        PacketSender::SendAsync(packet, connection->Client());
        return true;
    } catch (const std::exception& failure) {
        Engine::Debug::LogWarning(std::string("Could not send ") + what + ": " + failure.what(),
                                  this);
        return false;
    }
}

void GroupConnectionState::RequestEvents(DateFilter second) {
    Send(EventDurationRequestPacket(std::vector<DateFilter>{DateFilter::Current, second}),
         "the event request");
}

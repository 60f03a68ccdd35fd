#include "flow/SettingsState.h"

#include "common/Audio.h"
#include "common/RoutineHelper.h"
#include "connection/ClientConnection.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/ObjectRef.h"
#include "flow/GameStateMachine.h"
#include "flow/GroupConnectionState.h"
#include "group/Persistence.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/VersionPacket.h"
#include "screens/SettingsScreen.h"

#include <exception>

using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::PacketSender;
using NorvanePacketLibrary::Packets::VersionPacket;
using NorvanePacketLibrary::Packets::Objects::SystemVersion;
using NorvanePacketLibrary::Packets::Objects::Version;

void SettingsState::Enter() {
    if (SettingsScreen* screen = SettingsScreen::Instance()) {
        screen->Activate([this] { OnConnectButtonPressed(); },
                         [this](const std::string& username) { OnUsernameChanged(username); });
    }
    if (ClientConnection* connection = clientConnection()) {
        RemoveConnectedHandler();
        connectedToken = connection->OnConnectionStarted.Add([this] { OnConnected(); });
    }
    Common::Audio::Instance().PlayMusic(Common::Audio::Music::Menu);
}

void SettingsState::Exit() {
    RemoveConnectedHandler();
    if (SettingsScreen* screen = SettingsScreen::Instance()) {
        screen->Deactivate();
    }
    if (ClientConnection* connection = clientConnection()) {
        connection->StopReceivingServerPackets(this);
    }
}

void SettingsState::OnConnectButtonPressed() {
    if (SettingsScreen* screen = SettingsScreen::Instance()) {
        screen->ShowConnectingText();
    }
    // The attempt blocks the main loop: let the connecting text be drawn first.
    Common::RoutineHelper::WaitOneFrame([self = Engine::ObjectRef<SettingsState>(this)] {
        if (SettingsState* state = self.Get()) {
            state->TryConnect();
        }
    });
}

void SettingsState::TryConnect() {
    ClientConnection* connection = clientConnection();
    const bool isConnected =
        connection != nullptr && connection->Client().TryConnect(CONNECT_TIMEOUT);
    // On success the connection component raises OnConnectionStarted next frame.
    if (!isConnected) {
        if (SettingsScreen* screen = SettingsScreen::Instance()) {
            screen->ShowConnectingFailedAndReactivate();
        }
    }
}

void SettingsState::OnUsernameChanged(const std::string& username) {
    Persistence::SetUsername(username);
}

void SettingsState::OnConnected() {
    // Later reconnects must not check the version again.
    RemoveConnectedHandler();
    ClientConnection* connection = clientConnection();
    if (connection == nullptr) {
        return;
    }
    connection->WaitForServerPacket<ServerSuccessMessagePacket>(
        Packets::ServerSuccessMessage, this,
        [this](const std::shared_ptr<ServerSuccessMessagePacket>& packet) {
            OnServerSuccess(packet);
        });
    connection->WaitForServerPacket<ServerFailMessagePacket>(
        Packets::ServerFailMessage, this,
        [this](const std::shared_ptr<ServerFailMessagePacket>& packet) { OnServerFail(packet); });
    const VersionPacket packet(std::make_shared<Version>(GetVersion()));
    PacketSender::SendAsync(packet, connection->Client());
}

const SystemVersion& SettingsState::GetVersion() {
    if (!version) {
        const std::string_view text = Engine::Application::version();
        version = SystemVersion::Parse(text);
        if (!version) {
            Engine::Debug::LogError("The application's version '" + std::string(text) +
                                    "' is not 2 to 4 numbers; reporting 0.0");
            version = SystemVersion{0, 0, -1, -1};
        }
    }
    return *version;
}

void SettingsState::OnServerSuccess(const std::shared_ptr<ServerSuccessMessagePacket>& /*packet*/) {
    if (GameStateMachine* machine = stateMachine()) {
        machine->StartState<GroupConnectionState>(true);
    }
}

void SettingsState::OnServerFail(const std::shared_ptr<ServerFailMessagePacket>& packet) {
    SettingsScreen* screen = SettingsScreen::Instance();
    if (packet->Message == ServerFailMessagePacket::FailMessage::VersionOutOfDate) {
        if (screen != nullptr) {
            screen->ShowVersionOutOfDateMessage();
        }
        if (ClientConnection* connection = clientConnection()) {
            connection->Client().DisconnectAndStop();
        }
        return;
    }
    Engine::Debug::Log("Received unexpected ServerFailMessage '" +
                       NorvanePacketLibrary::Packets::ToString(packet->Message) + "': '" +
                       packet->TextMessage.value_or("") + "', don't know what to do.");
    if (screen != nullptr) {
        screen->ShowConnectingFailedAndReactivate();
    }
}

void SettingsState::RemoveConnectedHandler() {
    if (connectedToken == 0) {
        return;
    }
    if (ClientConnection* connection = clientConnection()) {
        connection->OnConnectionStarted.Remove(connectedToken);
    }
    connectedToken = 0;
}

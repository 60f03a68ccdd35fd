/*
 * Turns a press on connect into an open connection and a version check, and the server's answer
 * into the next state or a message on the screen. A press waits one frame, connects if needed,
 * then sends the version, which stores the pending request and sets a deadline. The packet
 * handlers act only while that request is pending, and Run watches the deadline. The two are
 * independent: the deadline only gives the controls back, while the request lives on until an
 * answer, a newer check or Exit.
 */
#include "flow/SettingsState.h"

#include "common/Audio.h"
#include "common/RoutineHelper.h"
#include "connection/ClientConnection.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "flow/GameStateMachine.h"
#include "flow/GroupConnectionState.h"
#include "flow/StateCallback.h"
#include "group/Persistence.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/VersionPacket.h"
#include "screens/SettingsScreen.h"

using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::VersionPacket;
using NorvanePacketLibrary::Packets::Objects::SystemVersion;
using NorvanePacketLibrary::Packets::Objects::Version;

void SettingsState::Enter() {
    if (SettingsScreen* screen = SettingsScreen::Instance()) {
        screen->Activate(StateCallback::WhileCurrent(
                             *this, [](SettingsState& state) { state.OnConnectButtonPressed(); }),
                         StateCallback::WhileCurrent(
                             *this, [](SettingsState& state, const std::string& username) {
                                 state.OnUsernameChanged(username);
                             }));
    }
    // Both listeners are in place before a version can go out. Until SendVersion has stored a
    // request, their handlers return without effect.
    Subscription().OnPacket<ServerSuccessMessagePacket>(
        Packets::ServerSuccessMessage,
        [this](const std::shared_ptr<ServerSuccessMessagePacket>& packet) {
            OnServerSuccess(packet);
        });
    Subscription().OnPacket<ServerFailMessagePacket>(
        Packets::ServerFailMessage,
        [this](const std::shared_ptr<ServerFailMessagePacket>& packet) { OnServerFail(packet); });
    Common::Audio::Instance().PlayMusic(Common::Audio::Music::Menu);
}

void SettingsState::Run() {
    // An empty deadline means that nobody is waiting. With a version sent at game time 20, the
    // deadline is 30: a frame at 29.9 returns here, and the first frame at 30 or later goes on.
    // Clearing the deadline then makes the message appear once instead of on every frame.
    if (!verdictDeadline || Engine::Time::time() < *verdictDeadline) {
        return;
    }
    // The request stays pending: a verdict that still comes counts.
    verdictDeadline.reset();
    Engine::Debug::Log("No answer to the version check yet; the player may try again", this);
    if (SettingsScreen* screen = SettingsScreen::Instance()) {
        screen->ShowConnectingFailedAndReactivate();
    }
}

void SettingsState::Exit() {
    verdictDeadline.reset();
    // With no request stored, both packet handlers ignore whatever answer still arrives.
    versionCheck.reset();
    if (SettingsScreen* screen = SettingsScreen::Instance()) {
        screen->Deactivate();
    }
}

void SettingsState::OnConnectButtonPressed() {
    if (SettingsScreen* screen = SettingsScreen::Instance()) {
        screen->ShowConnectingText();
    }
    // The attempt blocks the main loop: let the connecting text be drawn first.
    Common::RoutineHelper::WaitOneFrame(
        StateCallback::WhileCurrent(*this, [](SettingsState& state) { state.TryConnect(); }));
}

void SettingsState::TryConnect() {
    ClientConnection* connection = clientConnection();
    if (connection == nullptr) {
        if (SettingsScreen* screen = SettingsScreen::Instance()) {
            screen->ShowConnectingFailedAndReactivate();
        }
        return;
    }
    // Once a connection was made the client keeps reconnecting by itself:
    // the version goes on the open connection, or on the one that comes back.
    const bool isReconnecting = connection->ConnectionCount() > 0;
    // Only a client that is down and has never connected blocks here, for up to CONNECT_TIMEOUT.
    // An open connection falls through to SendVersion. So does one that is down with a
    // ConnectionCount of 2: its request is sent when the connection is back.
    if (!connection->Client().IsConnected() && !isReconnecting &&
        !connection->Client().TryConnect(CONNECT_TIMEOUT)) {
        if (SettingsScreen* screen = SettingsScreen::Instance()) {
            screen->ShowConnectingFailedAndReactivate();
        }
        return;
    }
    SendVersion();
}

void SettingsState::OnUsernameChanged(const std::string& username) {
    Persistence::SetUsername(username);
}

void SettingsState::SendVersion() {
    // Pressing connect again after a timeout finds the old request still pending. It is closed
    // first, so that a new connection does not repeat both versions.
    if (versionCheck) {
        versionCheck->MarkAnswered();
    }
    versionCheck = Subscription().Request(
        std::make_shared<VersionPacket>(std::make_shared<Version>(GetVersion())), "the version",
        Subscription().ConnectionStarts());
    verdictDeadline = Engine::Time::time() + VERDICT_TIMEOUT;
}

const SystemVersion& SettingsState::GetVersion() {
    if (!version) {
        const std::string_view text = Engine::Application::version();
        version = SystemVersion::Parse(text);
        // The fallback is stored like a parsed version, so a bad text is logged once and not on
        // every check. The returned reference stays valid because the stored value is not replaced
        // afterwards.
        if (!version) {
            Engine::Debug::LogError("The application's version '" + std::string(text) +
                                    "' is not 2 to 4 numbers; reporting 0.0");
            version = SystemVersion{0, 0, -1, -1};
        }
    }
    return *version;
}

void SettingsState::OnServerSuccess(const std::shared_ptr<ServerSuccessMessagePacket>& /*packet*/) {
    // A success counts only as the answer to an open version check. One that comes after the
    // deadline still passes, since Run leaves the request pending, and it leads on even though the
    // controls are active again.
    if (!versionCheck || !versionCheck->IsPending()) {
        return;
    }
    versionCheck->MarkAnswered();
    if (GameStateMachine* machine = stateMachine()) {
        machine->StartState<GroupConnectionState>(true);
    }
}

void SettingsState::OnServerFail(const std::shared_ptr<ServerFailMessagePacket>& packet) {
    if (!versionCheck || !versionCheck->IsPending()) {
        return;
    }
    versionCheck->MarkAnswered();
    // Without this, Run would later replace the message shown below with the one for a missing
    // answer. The success path leaves the clearing to Exit.
    verdictDeadline.reset();
    SettingsScreen* screen = SettingsScreen::Instance();
    if (packet->Message == ServerFailMessagePacket::FailMessage::VersionOutOfDate) {
        if (screen != nullptr) {
            screen->ShowVersionOutOfDateMessage();
        }
        // Stopping the client also ends its own reconnecting. The return keeps this case away from
        // the reactivation below, which invites another try.
        if (ClientConnection* connection = clientConnection()) {
            connection->Client().DisconnectAndStop();
        }
        return;
    }
    Engine::Debug::Log("Received unexpected ServerFailMessage '" +
                       NorvanePacketLibrary::Packets::ToString(packet->Message) + "': '" +
                       packet->TextMessage.value_or("") + "', don't know what to do.");
    // The connection stays open here, so the next press skips the connect attempt and only sends
    // the version again.
    if (screen != nullptr) {
        screen->ShowConnectingFailedAndReactivate();
    }
}

#pragma once

#include "flow/GameState.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "support/HandlerList.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// The first state: the player types a user name on the settings screen and
// connects; the state opens the connection, sends the client's version and
// waits for the server's verdict. Accepted: the lobby. Out of date: the
// client is stopped for the rest of the run. Any other refusal: the player
// may press connect again. Main loop only.
//
// On the wire, once per application run: the connection, then VersionPacket;
// the server answers ServerSuccessMessagePacket or ServerFailMessagePacket.
class SettingsState : public GameState {
public:
    // How long the connect attempt may block the main loop.
    static constexpr std::chrono::seconds CONNECT_TIMEOUT{3};

    void Enter() override;
    void Exit() override;

    // Bound to the settings screen's connect button (the screen has locked
    // its inputs already). The blocking attempt starts one frame later, so
    // that the connecting text is drawn first.
    void OnConnectButtonPressed();
    // Stores the name at once, on every edit.
    void OnUsernameChanged(const std::string& username);
    // Raised by the connection component once the connection is made; runs
    // for the first connection only.
    void OnConnected();

    // The application's version, parsed on first use and kept for the run.
    // A version text that is not 2 to 4 numbers reads as 0.0 (after an
    // error line), which no server accepts.
    static const NorvanePacketLibrary::Packets::Objects::SystemVersion& GetVersion();

private:
    using ServerSuccessMessagePacket = NorvanePacketLibrary::Packets::ServerSuccessMessagePacket;
    using ServerFailMessagePacket = NorvanePacketLibrary::Packets::ServerFailMessagePacket;

    void TryConnect();
    void OnServerSuccess(const std::shared_ptr<ServerSuccessMessagePacket>& packet);
    void OnServerFail(const std::shared_ptr<ServerFailMessagePacket>& packet);
    void RemoveConnectedHandler();

    static inline std::optional<NorvanePacketLibrary::Packets::Objects::SystemVersion> version;

    // 0 while OnConnected is not a handler of OnConnectionStarted.
    Support::HandlerList<void()>::Token connectedToken{0};
};

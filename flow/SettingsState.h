#pragma once

#include "flow/GameState.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// The first state: the player types a user name on the settings screen and
// connects; the state opens the connection, sends the client's version and
// waits for the server's verdict. Accepted: the lobby. Out of date: the
// client is stopped for the rest of the run. Any other refusal, or no
// verdict within VERDICT_TIMEOUT: the player may press connect again, which
// asks again on the connection that is open (or comes back). Main loop only.
//
// On the wire: the connection, then VersionPacket, sent again on each new
// connection until the server answers ServerSuccessMessagePacket or
// ServerFailMessagePacket.
class SettingsState : public GameState {
public:
    // How long the connect attempt may block the main loop.
    static constexpr std::chrono::seconds CONNECT_TIMEOUT{3};
    // How long the player waits for the verdict (game clock, seconds)
    // before the controls take input again.
    static constexpr float VERDICT_TIMEOUT = 10.0F;

    void Enter() override;
    // Gives up waiting for the verdict after VERDICT_TIMEOUT.
    void Run() override;
    void Exit() override;

    // Bound to the settings screen's connect button (the screen has locked
    // its inputs already). The blocking attempt starts one frame later, so
    // that the connecting text is drawn first.
    void OnConnectButtonPressed();
    // Stores the name at once, on every edit.
    void OnUsernameChanged(const std::string& username);
    // Sends the version, kept until the server's verdict.
    void SendVersion();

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

    static inline std::optional<NorvanePacketLibrary::Packets::Objects::SystemVersion> version;

    std::shared_ptr<PendingRequest> versionCheck;
    std::optional<float> verdictDeadline; // game clock; set while the player waits
};

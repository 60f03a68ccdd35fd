#pragma once

#include "protocol/packets/BasePacket.h"

#include <string_view>

class GameState;

// Sends a packet of a state on its connection's client. A send while the
// connection is down is lost, like every send while the client reconnects;
// a packet that cannot be framed is logged as a warning with the state as
// context. Main loop only.
class StatePacketSender {
public:
    StatePacketSender() = delete;

    // False when the state has no connection or the packet could not be
    // framed; `what` names the packet in the warning ("the ready state").
    static bool Send(GameState& state, const NorvanePacketLibrary::Packets::BasePacket& packet,
                     std::string_view what);
};

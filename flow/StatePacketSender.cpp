/*
 * Hands a state's packet to its connection's client and turns a missing connection or a thrown
 * std::exception into a logged warning and false, so callers can go by the result alone.
 */
#include "flow/StatePacketSender.h"

#include "connection/ClientConnection.h"
#include "engine/Debug.h"
#include "flow/GameState.h"
#include "protocol/packets/PacketSender.h"

#include <exception>
#include <string>

bool StatePacketSender::Send(GameState& state,
                             const NorvanePacketLibrary::Packets::BasePacket& packet,
                             std::string_view what) {
    ClientConnection* connection = state.clientConnection();
    if (connection == nullptr) {
        Engine::Debug::LogWarning("No connection to send " + std::string(what) + " on", &state);
        return false;
    }
    try {
        NorvanePacketLibrary::Packets::PacketSender::SendAsync(packet, connection->Client());
        // True means SendAsync threw nothing, not that the packet arrived.
        return true;
    } catch (const std::exception& failure) {
        Engine::Debug::LogWarning("Could not send " + std::string(what) + ": " + failure.what(),
                                  &state);
        return false;
    }
}

/*
 * Ties one packet id to one callback. A packet passes HandlePacket's checks for a callback and a
 * matching id, then enters the wrapper that StartListening stored, which casts it to the
 * registered class.
 */
#include "connection/ClientPacketListener.h"

#include "engine/Debug.h"

using NorvanePacketLibrary::Packets::BasePacket;
using NorvanePacketLibrary::Packets::Packets;
using NorvanePacketLibrary::Packets::ToString;

ClientPacketListener::ClientPacketListener(Packets packetKey, Engine::Component* listener)
    : packetKey{packetKey} {
    SetListeningBehaviour(listener);
}

// The flag records that a component was given, since the reference reads null both for none and
// for a destroyed one.
void ClientPacketListener::SetListeningBehaviour(Engine::Component* listener) {
    listeningBehaviour = listener;
    hasListeningBehaviour = listener != nullptr;
}

void ClientPacketListener::HandlePacket(const std::shared_ptr<BasePacket>& packet) {
    // Used for the warnings only; a null here does not stop the callback.
    Engine::Component* const listener = listeningBehaviour.Get();
    if (!onPacketReceivedCallback) {
        Engine::Debug::LogWarning(
            "It is not allowed to assign the value of 'null' to the callback of a "
            "ClientPacketListener (packet key: " +
                ToString(packetKey) + ")",
            listener);
        return;
    }
    const auto id = static_cast<Packets>(packet->Id);
    if (id == packetKey) {
        // Throws std::invalid_argument when the id matches but the packet's class does not.
        onPacketReceivedCallback(packet);
        return;
    }
    Engine::Debug::LogWarning("Invalid packet id to handle packet for listener: " +
                                  (listener != nullptr ? listener->name() : std::string{"null"}) +
                                  " (" + ToString(id) + " != " + ToString(packetKey) + ")",
                              listener);
}

#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/Packets.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

// One registration of ClientConnection::WaitForServerPacket: a packet id, the
// component that registered it, and its callback. Main loop only.
class ClientPacketListener {
public:
    ClientPacketListener(NorvanePacketLibrary::Packets::Packets packetKey,
                         Engine::Component* listener);

    // The registering component; reads nullptr once that component has been
    // destroyed.
    Engine::Component* ListeningBehaviour() const { return listeningBehaviour.Get(); }
    void SetListeningBehaviour(Engine::Component* listener);
    // True when the listener was registered by a component that no longer exists.
    bool IsListeningBehaviourGone() const { return hasListeningBehaviour && !listeningBehaviour; }

    NorvanePacketLibrary::Packets::Packets PacketKey() const { return packetKey; }
    void SetPacketKey(NorvanePacketLibrary::Packets::Packets key) { packetKey = key; }

    // T is the packet class that the factory creates for PacketKey. An empty
    // callback leaves the listener without one.
    template <class T>
    void StartListening(std::function<void(const std::shared_ptr<T>&)> onPacketReceived);

    // Calls the callback when the packet's id is PacketKey; logs a warning
    // otherwise, or when no callback was set.
    void HandlePacket(const std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>& packet);

private:
    NorvanePacketLibrary::Packets::Packets packetKey;
    Engine::ObjectRef<Engine::Component> listeningBehaviour;
    bool hasListeningBehaviour{false};
    std::function<void(const std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>&)>
        onPacketReceivedCallback;
};

template <class T>
void ClientPacketListener::StartListening(
    std::function<void(const std::shared_ptr<T>&)> onPacketReceived) {
    static_assert(std::is_base_of_v<NorvanePacketLibrary::Packets::BasePacket, T>,
                  "a listener takes a packet class");
    if (!onPacketReceived) {
        onPacketReceivedCallback = nullptr;
        return;
    }
    onPacketReceivedCallback =
        [callback = std::move(onPacketReceived)](
            const std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>& packet) {
            const std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(packet);
            if (!typed) {
                throw std::invalid_argument(
                    "Packet " +
                    NorvanePacketLibrary::Packets::ToString(
                        static_cast<NorvanePacketLibrary::Packets::Packets>(packet->Id)) +
                    " is not of the listener's class " + typeid(T).name());
            }
            callback(typed);
        };
}

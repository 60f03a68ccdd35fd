#pragma once

#include "JsonValues.h"
#include "protocol/objects/Event.h"
#include "protocol/packets/BasePacket.h"

#include <memory>

namespace NorvaneWire {

// {"id":22,"packet":"VersionPacket","fields":{...}}, fields in wire order.
Json PacketToJson(const NorvanePacketLibrary::Packets::BasePacket& packet);

// The packet that such an object describes. "packet" names the class; "id" may
// stand instead of it or next to it, and then has to agree with it. Fails with
// JsonInputError naming the packet and field.
std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket> PacketFromJson(const Json& json);

// An Event in the form that CreateEventPacket's "fields" show it.
std::shared_ptr<NorvanePacketLibrary::Packets::Objects::Event> EventFromJson(const Json& json);

} // namespace NorvaneWire

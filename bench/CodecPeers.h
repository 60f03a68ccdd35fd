#pragma once

// The codec benchmark's peers: the same recorded packets as Protocol Buffers
// messages and as FlatBuffers, the two libraries a developer would most
// likely pick instead of a hand-written codec.

#include "protocol/packets/BasePacket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace CodecPeers {

using PacketPtr = std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>;
// The program's operator new calls so far.
using AllocationCount = std::uint64_t (*)();

// Registers the peer rows for one recorded stream:
//   Protobuf/Encode/<stream>       serialise the prepared messages, length-
//                                  delimited, into one buffer kept from round
//                                  to round (as Encode/<stream> appends its
//                                  frames to one FrameWriter kept likewise)
//   Protobuf/Decode/<stream>       parse each message of that stream into a
//                                  fresh message object, on the heap
//   Protobuf/DecodeArena/<stream>  the same into an arena, reset every 4 KiB
//                                  of input
//   FlatBuffers/Build/<stream>     build each packet from the game's packet
//                                  object and copy the buffer out
//   FlatBuffers/VerifyRead/<stream>  verify each buffer and read every field
//                                  in place (zero-copy: no objects are made)
// with the counters of the codec's own rows (bytes/s of the peer's own
// stream, packets/s, allocs/packet).
void Register(const std::string& stream, const std::vector<PacketPtr>& packets,
              AllocationCount allocations);

} // namespace CodecPeers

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
// The allocations of the program so far.
using AllocationCount = std::uint64_t (*)();

// Which peer rows a stream gets: every one, or those of Protocol Buffers.
enum class Rows { Every, Protobuf };

// Registers the peer rows for one recorded stream:
//   Protobuf/Encode/<stream>       serialise the prepared messages, length-
//                                  delimited, into one buffer kept from round
//                                  to round (as Encode/<stream> appends its
//                                  frames to one FrameWriter kept likewise)
//   Protobuf/Decode/<stream>       parse each message of that stream into a
//                                  fresh message object, on the heap
//   Protobuf/Decode/<stream>/released-elsewhere  the same, the messages
//                                  dropped by another thread (Releaser.h), as
//                                  the codec's row of that name
//   Protobuf/DecodeArena/<stream>  the same into an arena, reset every 4 KiB
//                                  of input
//   FlatBuffers/Build/<stream>     build each packet from the game's packet
//                                  object and copy the buffer out
//   FlatBuffers/VerifyRead/<stream>  verify each buffer and read every field
//                                  in place (zero-copy: no objects are made)
// with the counters of the codec's own rows (bytes/s of the peer's own
// stream, packets/s, allocs/packet).
void Register(const std::string& stream, const std::vector<PacketPtr>& packets,
              AllocationCount allocations, Rows rows);

} // namespace CodecPeers

#pragma once

#include <cstdint>

namespace NorvanePacketLibrary::Packets {

// The packet ids, 16 bits in every frame header. 0 and values above 23 are not ids.
enum class Packets : std::uint16_t {
    ServerSuccessMessage = 1,
    StartConnection = 2,
    PlayerInformation = 3, // no class
    JoinGroup = 4,
    GroupInformation = 5,
    ServerFailMessage = 6,
    UpdateGroupSize = 7,
    PlayerState = 8,
    GroupMemberState = 9,
    RunStart = 10,
    GroupMemberFinished = 11,
    RunFinish = 12,
    CreateGroupPacket = 13,
    Challenge = 14, // no class
    CreateEventPacket = 15,
    EventRequestPacket = 16,
    EventResponsePacket = 17, // not created by the packet factory
    EventDurationPacket = 18, // travels only as an element of id 20
    EventDurationRequestPacket = 19,
    EventDurationResponsePacket = 20,
    GroupFinishedPacket = 21,
    VersionPacket = 22,
    NotificationPacket = 23,
};

} // namespace NorvanePacketLibrary::Packets

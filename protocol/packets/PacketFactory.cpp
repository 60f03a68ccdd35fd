/*
 * Maps a received 16-bit id to a new packet object of the matching class. PacketReader calls it
 * once the whole frame has arrived, then lets the returned packet fill itself through Deserialize.
 * Ids without a class here end in one console line and a null result, which the reader takes as a
 * frame to skip.
 */
#include "protocol/packets/PacketFactory.h"

#include "protocol/packets/CreateEventPacket.h"
#include "protocol/packets/CreateGroupPacket.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/EventDurationPacket.h"
#include "protocol/packets/EventDurationRequestPacket.h"
#include "protocol/packets/EventDurationResponsePacket.h"
#include "protocol/packets/EventRequestPacket.h"
#include "protocol/packets/GroupFinishedPacket.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/JoinGroupRequestPacket.h"
#include "protocol/packets/NotificationPacket.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/PlayerStatePacket.h"
#include "protocol/packets/RunFinishPacket.h"
#include "protocol/packets/RunStartPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "protocol/packets/StartConnectionPacket.h"
#include "protocol/packets/UpdateGroupSizePacket.h"
#include "protocol/packets/VersionPacket.h"
#include "support/BlockPool.h"

#include <iostream>
#include <string>

namespace NorvanePacketLibrary::Packets {

std::shared_ptr<BasePacket> PacketFactory::Create(std::uint16_t id) {
    // The enum has a fixed 16-bit underlying type, so casting any id is well defined, even one
    // without an enumerator. There is no default label: an id such as 24 matches no case and goes
    // on to the report below the switch, and a compiler can warn when a new enumerator is not
    // handled here.
    switch (static_cast<Packets>(id)) {
    case Packets::ServerSuccessMessage:
        return Support::MakePooled<ServerSuccessMessagePacket>();
    case Packets::StartConnection:
        return Support::MakePooled<StartConnectionPacket>();
    case Packets::JoinGroup:
        return Support::MakePooled<JoinGroupRequestPacket>();
    case Packets::GroupInformation:
        return Support::MakePooled<GroupInformationPacket>();
    case Packets::ServerFailMessage:
        // The only class built with an argument: it has a constructor that takes the id, which in
        // this case is always 6, the same one its default constructor sets.
        return Support::MakePooled<ServerFailMessagePacket>(id);
    case Packets::UpdateGroupSize:
        return Support::MakePooled<UpdateGroupSizePacket>();
    case Packets::PlayerState:
        return Support::MakePooled<PlayerStatePacket>();
    case Packets::GroupMemberState:
        return Support::MakePooled<GroupMemberStatePacket>();
    case Packets::RunStart:
        return Support::MakePooled<RunStartPacket>();
    case Packets::GroupMemberFinished:
        return Support::MakePooled<GroupMemberFinishedPacket>();
    case Packets::RunFinish:
        return Support::MakePooled<RunFinishPacket>();
    case Packets::CreateGroupPacket:
        return Support::MakePooled<CreateGroupPacket>();
    case Packets::CreateEventPacket:
        return Support::MakePooled<CreateEventPacket>();
    case Packets::EventRequestPacket:
        return Support::MakePooled<EventRequestPacket>();
    case Packets::EventDurationPacket:
        return Support::MakePooled<EventDurationPacket>();
    case Packets::EventDurationRequestPacket:
        return Support::MakePooled<EventDurationRequestPacket>();
    case Packets::EventDurationResponsePacket:
        return Support::MakePooled<EventDurationResponsePacket>();
    case Packets::GroupFinishedPacket:
        return Support::MakePooled<GroupFinishedPacket>();
    case Packets::VersionPacket:
        return Support::MakePooled<VersionPacket>();
    case Packets::NotificationPacket:
        return Support::MakePooled<NotificationPacket>();
    // These ids are named in the enum but get no object. Listing them keeps the switch complete,
    // and the break leads them to the same report as unknown ids.
    case Packets::PlayerInformation:
    case Packets::Challenge:
    case Packets::EventResponsePacket:
        break;
    }
    // One write of the whole line, so that lines from two threads do not mix.
    const std::string line =
        "Unknown packet id in the packet factory: " + ToString(static_cast<Packets>(id)) +
        ", id: " + std::to_string(id) + "\n";
    std::cout << line << std::flush;
    // Null is not an error for PacketReader: it moves on by the frame's size and still reads the
    // frames behind it.
    return nullptr;
}

} // namespace NorvanePacketLibrary::Packets

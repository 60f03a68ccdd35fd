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

#include <iostream>
#include <string>

namespace NorvanePacketLibrary::Packets {

std::shared_ptr<BasePacket> PacketFactory::Create(std::uint16_t id) {
    switch (static_cast<Packets>(id)) {
    case Packets::ServerSuccessMessage:
        return std::make_shared<ServerSuccessMessagePacket>();
    case Packets::StartConnection:
        return std::make_shared<StartConnectionPacket>();
    case Packets::JoinGroup:
        return std::make_shared<JoinGroupRequestPacket>();
    case Packets::GroupInformation:
        return std::make_shared<GroupInformationPacket>();
    case Packets::ServerFailMessage:
        return std::make_shared<ServerFailMessagePacket>(id);
    case Packets::UpdateGroupSize:
        return std::make_shared<UpdateGroupSizePacket>();
    case Packets::PlayerState:
        return std::make_shared<PlayerStatePacket>();
    case Packets::GroupMemberState:
        return std::make_shared<GroupMemberStatePacket>();
    case Packets::RunStart:
        return std::make_shared<RunStartPacket>();
    case Packets::GroupMemberFinished:
        return std::make_shared<GroupMemberFinishedPacket>();
    case Packets::RunFinish:
        return std::make_shared<RunFinishPacket>();
    case Packets::CreateGroupPacket:
        return std::make_shared<CreateGroupPacket>();
    case Packets::CreateEventPacket:
        return std::make_shared<CreateEventPacket>();
    case Packets::EventRequestPacket:
        return std::make_shared<EventRequestPacket>();
    case Packets::EventDurationPacket:
        return std::make_shared<EventDurationPacket>();
    case Packets::EventDurationRequestPacket:
        return std::make_shared<EventDurationRequestPacket>();
    case Packets::EventDurationResponsePacket:
        return std::make_shared<EventDurationResponsePacket>();
    case Packets::GroupFinishedPacket:
        return std::make_shared<GroupFinishedPacket>();
    case Packets::VersionPacket:
        return std::make_shared<VersionPacket>();
    case Packets::NotificationPacket:
        return std::make_shared<NotificationPacket>();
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
    return nullptr;
}

} // namespace NorvanePacketLibrary::Packets

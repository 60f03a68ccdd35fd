#pragma once

#include "protocol/io/IStreamSerializable.h"
#include "protocol/objects/Vector2.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/PlayerState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace NorvanePacketLibrary::Packets {

// Id 5: the full state of the group, sent to one member.
class GroupInformationPacket : public BasePacket {
public:
    // One member of the group; not a packet.
    class PlayerModel : public IO::IStreamSerializable {
    public:
        PlayerModel() = default;
        PlayerModel(std::string name, std::uint16_t identifier, std::uint16_t startIndex,
                    PlayerState state);

        void Serialize(IO::IStreamWriter& writer) const override;
        void Deserialize(IO::IStreamReader& reader) override;

        std::optional<std::string> Name;
        std::uint16_t Identifier{0};
        std::uint16_t StartIndex{0}; // shown as the member's number
        PlayerState State{PlayerState::Idle};
    };

    // PlayerData and AreaSize absent.
    GroupInformationPacket();
    // Copies the elements of `playerData` into a list of the packet's own.
    GroupInformationPacket(std::string displayName, std::string groupKey, std::uint16_t targetCount,
                           float timeLimit,
                           std::span<const std::shared_ptr<PlayerModel>> playerData,
                           std::uint16_t removedTargets, float runningTime,
                           std::uint16_t localPlayerID, std::shared_ptr<Objects::Vector2> areaSize);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::optional<std::string> DisplayName;
    std::optional<std::string> GroupKey;
    std::uint16_t TargetCount{0};
    float TimeLimit{0.0F}; // seconds
    ListPtr<PlayerModel> PlayerData;
    std::uint16_t RemovedTargets{0};
    float RunningTime{0.0F}; // seconds used so far
    std::uint16_t LocalPlayerIdentifier{0};
    std::shared_ptr<Objects::Vector2> AreaSize; // width X, length Y, metres
};

} // namespace NorvanePacketLibrary::Packets

/*
 * Maps enumeration values to their member names and back through constant tables fixed at compile
 * time. Each table is a specialisation of EnumMembers, and the three function templates pick it by
 * the enumeration type and scan it in order. To support another enumeration, add a specialisation;
 * to support a new member, add an entry and raise the array size.
 */
#pragma once

#include "protocol/filters/DateFilter.h"
#include "protocol/packets/NotificationPacket.h"
#include "protocol/packets/Packets.h"
#include "protocol/packets/PlayerState.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/UpdateGroupSizePacket.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace NorvanePacketLibrary::Packets {

// One table row. The names in the tables below are string literals, so a view returned by
// MemberName stays valid for the whole program.
template <class E>
struct EnumMember {
    E Value;
    std::string_view Name;
};

// One specialisation per enumeration of the packet library, each with a
// `static constexpr std::array<EnumMember<E>, N> MEMBERS`.
template <class E>
struct EnumMembers;

// EnumMembers is only declared in general, so an enumeration without a table fails this concept
// and the call is rejected at compile time.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumMembers<E>::MEMBERS;
};

// nullopt for a value that has no member (a number received from the wire).
template <NamedEnum E>
constexpr std::optional<std::string_view> MemberName(E value) {
    // The first matching row wins, so a second row with the same value would never supply its
    // name.
    for (const auto& member : EnumMembers<E>::MEMBERS) {
        if (member.Value == value) {
            return member.Name;
        }
    }
    return std::nullopt;
}

// The member name, or the decimal number when the value has no member.
template <NamedEnum E>
std::string ToString(E value) {
    if (const auto name = MemberName(value)) {
        return std::string{*name};
    }
    // The cast is needed because std::to_string takes numbers, not scoped enumerations. A
    // PlayerState that matches none of its four rows, say 200, prints as "200".
    return std::to_string(static_cast<std::underlying_type_t<E>>(value));
}

// Exact, case-sensitive member names only; numbers are not accepted.
template <NamedEnum E>
constexpr std::optional<E> ParseMember(std::string_view name) {
    // The reverse scan of MemberName. The fallback text of ToString does not come back through
    // here: "200" gives nullopt.
    for (const auto& member : EnumMembers<E>::MEMBERS) {
        if (member.Name == name) {
            return member.Value;
        }
    }
    return std::nullopt;
}

// Inside this namespace plain Packets means the enumeration of packet ids, not the namespace.
template <>
struct EnumMembers<Packets> {
    // The size must equal the number of rows. Too many rows do not compile, but too few leave
    // zero-valued rows with an empty name, which ParseMember("") would then match. Names follow
    // the enumerators exactly, and only some end in "Packet": "CreateGroupPacket" parses,
    // "CreateGroup" does not.
    static constexpr std::array<EnumMember<Packets>, 23> MEMBERS{{
        {Packets::ServerSuccessMessage, "ServerSuccessMessage"},
        {Packets::StartConnection, "StartConnection"},
        {Packets::PlayerInformation, "PlayerInformation"},
        {Packets::JoinGroup, "JoinGroup"},
        {Packets::GroupInformation, "GroupInformation"},
        {Packets::ServerFailMessage, "ServerFailMessage"},
        {Packets::UpdateGroupSize, "UpdateGroupSize"},
        {Packets::PlayerState, "PlayerState"},
        {Packets::GroupMemberState, "GroupMemberState"},
        {Packets::RunStart, "RunStart"},
        {Packets::GroupMemberFinished, "GroupMemberFinished"},
        {Packets::RunFinish, "RunFinish"},
        {Packets::CreateGroupPacket, "CreateGroupPacket"},
        {Packets::Challenge, "Challenge"},
        {Packets::CreateEventPacket, "CreateEventPacket"},
        {Packets::EventRequestPacket, "EventRequestPacket"},
        {Packets::EventResponsePacket, "EventResponsePacket"},
        {Packets::EventDurationPacket, "EventDurationPacket"},
        {Packets::EventDurationRequestPacket, "EventDurationRequestPacket"},
        {Packets::EventDurationResponsePacket, "EventDurationResponsePacket"},
        {Packets::GroupFinishedPacket, "GroupFinishedPacket"},
        {Packets::VersionPacket, "VersionPacket"},
        {Packets::NotificationPacket, "NotificationPacket"},
    }};
};

// The enumeration of player states, a different thing from the packet id Packets::PlayerState
// above.
template <>
struct EnumMembers<PlayerState> {
    static constexpr std::array<EnumMember<PlayerState>, 4> MEMBERS{{
        {PlayerState::Idle, "Idle"},
        {PlayerState::Scanning, "Scanning"},
        {PlayerState::Ready, "Ready"},
        {PlayerState::Running, "Running"},
    }};
};

// The key is the enumeration nested in the packet class, not the class itself; E only shortens the
// rows.
template <>
struct EnumMembers<ServerFailMessagePacket::FailMessage> {
    using E = ServerFailMessagePacket::FailMessage;
    static constexpr std::array<EnumMember<E>, 6> MEMBERS{{
        {E::InvalidRequest, "InvalidRequest"},
        {E::InvalidKey, "InvalidKey"},
        {E::DuplicateGroupName, "DuplicateGroupName"},
        {E::VersionOutOfDate, "VersionOutOfDate"},
        {E::InvalidSignature, "InvalidSignature"},
        {E::GroupIsFull, "GroupIsFull"},
    }};
};

template <>
struct EnumMembers<UpdateGroupSizePacket::JoinOrLeftGroup> {
    using E = UpdateGroupSizePacket::JoinOrLeftGroup;
    static constexpr std::array<EnumMember<E>, 2> MEMBERS{{
        {E::Joined, "Joined"},
        {E::Left, "Left"},
    }};
};

template <>
struct EnumMembers<NotificationPacket::Notification> {
    using E = NotificationPacket::Notification;
    static constexpr std::array<EnumMember<E>, 2> MEMBERS{{
        {E::TryRejoinAfterFinish, "TryRejoinAfterFinish"},
        {E::LeaveGroupAfterFinish, "LeaveGroupAfterFinish"},
    }};
};

// This enumeration comes from the Filters namespace, yet its table sits here because a
// specialisation must belong to the namespace of its template.
template <>
struct EnumMembers<Filters::DateFilter> {
    using E = Filters::DateFilter;
    // Case matters: "Next" parses, "next" gives nullopt.
    static constexpr std::array<EnumMember<E>, 6> MEMBERS{{
        {E::Future, "Future"},
        {E::Current, "Current"},
        {E::All, "All"},
        {E::History, "History"},
        {E::Next, "Next"},
        {E::Previous, "Previous"},
    }};
};

} // namespace NorvanePacketLibrary::Packets

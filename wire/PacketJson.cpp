/*
 * Turns packets into a JSON envelope with "id", "packet" and "fields", and such an envelope back
 * into a packet object. A JsonFields table per class names its members, and the hooks connect
 * these tables to nlohmann, so that nested objects and lists recurse through the same code. On top
 * of that, PacketKinds maps between a packet's runtime type, its class name and its id, with
 * functions that create and convert it. Errors collect their field path on the way out of the
 * nested conversions, and PacketFromJson or EventFromJson puts the class name in front. A new
 * packet class needs a table, a hook and an entry in PacketKinds.
 */
#include "PacketJson.h"

// Sections: enumeration widths, field tables (value objects, then packets),
// the nlohmann hooks, the packet kinds and the packet envelope.

#include "JsonFields.h"
#include "protocol/objects/GroupResult.h"
#include "protocol/objects/PlayerRunResult.h"
#include "protocol/objects/Target.h"
#include "protocol/objects/Vector2.h"
#include "protocol/objects/Vector3.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/CreateEventPacket.h"
#include "protocol/packets/CreateGroupPacket.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/EventDurationPacket.h"
#include "protocol/packets/EventDurationRequestPacket.h"
#include "protocol/packets/EventDurationResponsePacket.h"
#include "protocol/packets/EventRequestPacket.h"
#include "protocol/packets/EventResponsePacket.h"
#include "protocol/packets/GroupFinishedPacket.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/JoinGroupRequestPacket.h"
#include "protocol/packets/NotificationPacket.h"
#include "protocol/packets/PlayerStatePacket.h"
#include "protocol/packets/RunFinishPacket.h"
#include "protocol/packets/RunStartPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "protocol/packets/StartConnectionPacket.h"
#include "protocol/packets/UpdateGroupSizePacket.h"
#include "protocol/packets/VersionPacket.h"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <typeinfo>

namespace NorvaneWire {

using namespace NorvanePacketLibrary::Packets;
using namespace NorvanePacketLibrary::Packets::Objects;
using Filters::DateFilter;

// ---- Enumeration widths on the wire

template <>
struct EnumWireMax<PlayerState> {
    // Upper bound for an enumeration given as a number; the lower bound is 0. So 65535 is accepted
    // even if no member has that value, and 65536 is refused. Names do not pass through this
    // check. An enumeration without a specialisation does not compile once its field is read, as
    // the primary template has no definition.
    static constexpr std::int64_t VALUE = 0xFFFF;
};
template <>
struct EnumWireMax<ServerFailMessagePacket::FailMessage> {
    // One byte holds at most 255, so 256 is refused here rather than cut down to 0 when it is
    // written.
    static constexpr std::int64_t VALUE = 0xFF;
};
template <>
struct EnumWireMax<UpdateGroupSizePacket::JoinOrLeftGroup> {
    static constexpr std::int64_t VALUE = 0xFFFF;
};
template <>
struct EnumWireMax<NotificationPacket::Notification> {
    static constexpr std::int64_t VALUE = 0xFFFF;
};
template <>
struct EnumWireMax<DateFilter> {
    // Applies to each element of a filter list. The length of the list has a limit of its own in
    // JsonFields.h.
    static constexpr std::int64_t VALUE = 0xFF;
};

// ---- Field tables, in wire order

template <>
struct JsonFields<Vector2> {
    // The order of the entries is the order in which the fields are printed, while reading finds
    // them by name in any order. The names are part of the format: after a renaming, input with
    // the old name is refused as an unknown field.
    static constexpr auto FIELDS = std::tuple{Field{"X", &Vector2::X}, Field{"Y", &Vector2::Y}};
};
template <>
struct JsonFields<Vector3> {
    static constexpr auto FIELDS =
        std::tuple{Field{"X", &Vector3::X}, Field{"Y", &Vector3::Y}, Field{"Z", &Vector3::Z}};
};
template <>
struct JsonFields<Target> {
    static constexpr auto FIELDS = std::tuple{Field{"Position", &Target::Position}};
};
template <>
struct JsonFields<Version> {
    static constexpr auto FIELDS =
        std::tuple{Field{"Major", &Version::Major}, Field{"Minor", &Version::Minor},
                   Field{"Patch", &Version::Patch}, Field{"Build", &Version::Build}};
};
template <>
struct JsonFields<PlayerRunResult> {
    using T = PlayerRunResult;
    static constexpr auto FIELDS =
        std::tuple{Field{"PlayerName", &T::PlayerName}, Field{"TotalRunTime", &T::TotalRunTime},
                   Field{"FastestRunTime", &T::FastestRunTime}, Field{"RunCount", &T::RunCount}};
};
template <>
struct JsonFields<GroupResult> {
    static constexpr auto FIELDS =
        std::tuple{Field{"GroupName", &GroupResult::GroupName},
                   Field{"TotalTimeSeconds", &GroupResult::TotalTimeSeconds}};
};
template <>
struct JsonFields<Event> {
    using T = Event;
    // No entry is marked as one that may be left out, so an event must spell out all of these. The
    // same table applies whether the event stands alone in EventFromJson or sits inside a packet.
    static constexpr auto FIELDS = std::tuple{
        Field{"EventId", &T::EventId},
        Field{"Name", &T::Name},
        Field{"GroupTargetCount", &T::GroupTargetCount},
        Field{"GroupTimeLimit", &T::GroupTimeLimit},
        Field{"RunTargetLimit", &T::RunTargetLimit},
        Field{"RunTimeLimit", &T::RunTimeLimit},
        Field{"AreaSize", &T::AreaSize},
        Field{"MinTargetHeight", &T::MinTargetHeight},
        Field{"MaxTargetHeight", &T::MaxTargetHeight},
        Field{"StartTime", &T::StartTime},
        Field{"EndTime", &T::EndTime},
    };
};
template <>
struct JsonFields<GroupInformationPacket::PlayerModel> {
    using T = GroupInformationPacket::PlayerModel;
    // Used for the entries nested in a packet. The model has no frame of its own, so it has a
    // table and a hook but no entry in PacketKinds.
    static constexpr auto FIELDS =
        std::tuple{Field{"Name", &T::Name}, Field{"Identifier", &T::Identifier},
                   Field{"StartIndex", &T::StartIndex}, Field{"State", &T::State}};
};

template <>
struct JsonFields<ServerSuccessMessagePacket> {
    // Packet tables leave out the packet's Id. It belongs to the envelope, where PacketFromJson
    // checks it against the class.
    static constexpr auto FIELDS = std::tuple{Field{"Info", &ServerSuccessMessagePacket::Info}};
};
template <>
struct JsonFields<StartConnectionPacket> {
    static constexpr auto FIELDS =
        std::tuple{Field{"DisplayName", &StartConnectionPacket::DisplayName}};
};
template <>
struct JsonFields<JoinGroupRequestPacket> {
    using T = JoinGroupRequestPacket;
    static constexpr auto FIELDS =
        std::tuple{Field{"GroupKey", &T::GroupKey}, Field{"PlayerName", &T::PlayerName},
                   Field{"PlayerIdentifier", &T::PlayerIdentifier}};
};
template <>
struct JsonFields<GroupInformationPacket> {
    using T = GroupInformationPacket;
    // A null in a shared pointer, optional string or optional list counts as missing when read, so
    // it is refused here just like a field that is not given at all.
    static constexpr auto FIELDS = std::tuple{
        Field{"DisplayName", &T::DisplayName},
        Field{"GroupKey", &T::GroupKey},
        Field{"TargetCount", &T::TargetCount},
        Field{"TimeLimit", &T::TimeLimit},
        Field{"PlayerData", &T::PlayerData},
        Field{"RemovedTargets", &T::RemovedTargets},
        Field{"RunningTime", &T::RunningTime},
        Field{"LocalPlayerIdentifier", &T::LocalPlayerIdentifier},
        Field{"AreaSize", &T::AreaSize},
    };
};
template <>
struct JsonFields<ServerFailMessagePacket> {
    using T = ServerFailMessagePacket;
    static constexpr auto FIELDS =
        std::tuple{Field{"Message", &T::Message}, Field{"TextMessage", &T::TextMessage}};
};
template <>
struct JsonFields<UpdateGroupSizePacket> {
    using T = UpdateGroupSizePacket;
    static constexpr auto FIELDS =
        std::tuple{Field{"Name", &T::Name}, Field{"Identifier", &T::Identifier},
                   Field{"StartIndex", &T::StartIndex}, Field{"JoinOrLeft", &T::JoinOrLeft}};
};
template <>
struct JsonFields<PlayerStatePacket> {
    static constexpr auto FIELDS = std::tuple{Field{"State", &PlayerStatePacket::State}};
};
template <>
struct JsonFields<GroupMemberStatePacket> {
    using T = GroupMemberStatePacket;
    static constexpr auto FIELDS =
        std::tuple{Field{"PlayerID", &T::PlayerID}, Field{"State", &T::State}};
};
template <>
struct JsonFields<RunStartPacket> {
    using T = RunStartPacket;
    static constexpr auto FIELDS =
        std::tuple{Field{"MaxCompletionTime", &T::MaxCompletionTime},
                   Field{"PlayerID", &T::PlayerID}, Field{"Targets", &T::Targets}};
};
template <>
struct JsonFields<GroupMemberFinishedPacket> {
    using T = GroupMemberFinishedPacket;
    static constexpr auto FIELDS =
        std::tuple{Field{"PlayerID", &T::PlayerID}, Field{"RemovedTargets", &T::RemovedTargets},
                   Field{"Time", &T::Time}};
};
template <>
struct JsonFields<RunFinishPacket> {
    using T = RunFinishPacket;
    static constexpr auto FIELDS =
        std::tuple{Field{"Time", &T::Time}, Field{"RemovedTargets", &T::RemovedTargets}};
};
template <>
struct JsonFields<CreateGroupPacket> {
    using T = CreateGroupPacket;
    static constexpr auto FIELDS =
        std::tuple{Field{"Name", &T::Name}, Field{"PlayerName", &T::PlayerName},
                   Field{"EventId", &T::EventId}};
};
// The one table with a field that may be left out. If "Signature" is missing, FieldsFromJson skips
// it and the member keeps the value it has in a newly made packet. "Event" is still required.
template <>
struct JsonFields<CreateEventPacket> {
    using T = CreateEventPacket;
    // An unset signature goes out as the empty string.
    static constexpr auto FIELDS =
        std::tuple{Field{"Event", &T::Event}, Field{"Signature", &T::Signature, true}};
};
template <>
struct JsonFields<EventRequestPacket> {
    static constexpr auto FIELDS = std::tuple{Field{"Filters", &EventRequestPacket::Filters}};
};
template <>
struct JsonFields<EventResponsePacket> {
    static constexpr auto FIELDS = std::tuple{Field{"Events", &EventResponsePacket::Events}};
};
template <>
struct JsonFields<EventDurationPacket> {
    using T = EventDurationPacket;
    static constexpr auto FIELDS =
        std::tuple{Field{"EventId", &T::EventId}, Field{"Name", &T::Name},
                   Field{"StartTime", &T::StartTime}, Field{"EndTime", &T::EndTime}};
};
template <>
struct JsonFields<EventDurationRequestPacket> {
    static constexpr auto FIELDS =
        std::tuple{Field{"Filters", &EventDurationRequestPacket::Filters}};
};
template <>
struct JsonFields<EventDurationResponsePacket> {
    static constexpr auto FIELDS =
        std::tuple{Field{"EventDurations", &EventDurationResponsePacket::EventDurations}};
};
template <>
struct JsonFields<GroupFinishedPacket> {
    using T = GroupFinishedPacket;
    static constexpr auto FIELDS = std::tuple{
        Field{"PlayerRunResults", &T::PlayerRunResults},
        Field{"TotalRunTime", &T::TotalRunTime},
        Field{"RemovedTargets", &T::RemovedTargets},
        Field{"GroupResultHighScores", &T::GroupResultHighScores},
    };
};
template <>
struct JsonFields<VersionPacket> {
    static constexpr auto FIELDS = std::tuple{Field{"Version", &VersionPacket::Version}};
};
template <>
struct JsonFields<NotificationPacket> {
    static constexpr auto FIELDS = std::tuple{Field{"Reason", &NotificationPacket::Reason}};
};

} // namespace NorvaneWire

// ---- The nlohmann hooks, found by argument-dependent lookup in each class's namespace

#define NORVANE_WIRE_JSON_HOOKS(Type)                                                              \
    void to_json(NorvaneWire::Json& json, const Type& value) {                                     \
        NorvaneWire::FieldsToJson(json, value);                                                    \
    }                                                                                              \
    void from_json(const NorvaneWire::Json& json, Type& value) {                                   \
        NorvaneWire::FieldsFromJson(json, value);                                                  \
    }

namespace NorvanePacketLibrary::Packets::Objects {
// Json(value) and get_to find these functions through the namespace of the class, so they must
// stand in the namespace that declares it. They follow the tables because a JsonFields
// specialisation has to be declared before its first use.
NORVANE_WIRE_JSON_HOOKS(Vector2)
NORVANE_WIRE_JSON_HOOKS(Vector3)
NORVANE_WIRE_JSON_HOOKS(Target)
NORVANE_WIRE_JSON_HOOKS(Version)
NORVANE_WIRE_JSON_HOOKS(PlayerRunResult)
NORVANE_WIRE_JSON_HOOKS(GroupResult)
NORVANE_WIRE_JSON_HOOKS(Event)
} // namespace NorvanePacketLibrary::Packets::Objects

namespace NorvanePacketLibrary::Packets {
// A nested class is looked up through the namespace around its outer class, which is why this hook
// belongs here and not with the value objects.
NORVANE_WIRE_JSON_HOOKS(GroupInformationPacket::PlayerModel)
NORVANE_WIRE_JSON_HOOKS(ServerSuccessMessagePacket)
NORVANE_WIRE_JSON_HOOKS(StartConnectionPacket)
NORVANE_WIRE_JSON_HOOKS(JoinGroupRequestPacket)
NORVANE_WIRE_JSON_HOOKS(GroupInformationPacket)
NORVANE_WIRE_JSON_HOOKS(ServerFailMessagePacket)
NORVANE_WIRE_JSON_HOOKS(UpdateGroupSizePacket)
NORVANE_WIRE_JSON_HOOKS(PlayerStatePacket)
NORVANE_WIRE_JSON_HOOKS(GroupMemberStatePacket)
NORVANE_WIRE_JSON_HOOKS(RunStartPacket)
NORVANE_WIRE_JSON_HOOKS(GroupMemberFinishedPacket)
NORVANE_WIRE_JSON_HOOKS(RunFinishPacket)
NORVANE_WIRE_JSON_HOOKS(CreateGroupPacket)
NORVANE_WIRE_JSON_HOOKS(CreateEventPacket)
NORVANE_WIRE_JSON_HOOKS(EventRequestPacket)
NORVANE_WIRE_JSON_HOOKS(EventResponsePacket)
NORVANE_WIRE_JSON_HOOKS(EventDurationPacket)
NORVANE_WIRE_JSON_HOOKS(EventDurationRequestPacket)
NORVANE_WIRE_JSON_HOOKS(EventDurationResponsePacket)
NORVANE_WIRE_JSON_HOOKS(GroupFinishedPacket)
NORVANE_WIRE_JSON_HOOKS(VersionPacket)
NORVANE_WIRE_JSON_HOOKS(NotificationPacket)
} // namespace NorvanePacketLibrary::Packets

#undef NORVANE_WIRE_JSON_HOOKS

namespace NorvaneWire {

namespace {

// ---- Packet kinds: every class that has a frame of its own

struct PacketKind {
    // The text under "packet" in the envelope, compared exactly, including case.
    std::string_view Name;
    // Read from a default-constructed packet, so the number is not repeated in this file and
    // follows the class.
    std::uint16_t Id;
    // Makes a packet with default values, which FieldsFromJson then fills.
    std::shared_ptr<BasePacket> (*Create)();
    // Compares the exact runtime type. A class derived from the kind's class does not match and
    // needs an entry of its own.
    bool (*IsKindOf)(const BasePacket& packet);
    // Casts without a check, so the packet must be of this kind. PacketToJson makes sure of it by
    // choosing the kind with IsKindOf.
    Json (*FieldsToJson)(const BasePacket& packet);
    // Has the same precondition as FieldsToJson. PacketFromJson meets it by passing the object
    // that Create of the same kind has just made.
    void (*FieldsFromJson)(const Json& json, BasePacket& packet);
};

// Builds the entry for class P. The lambdas capture nothing, so they convert to plain function
// pointers, and all entries have one type whatever P is. The name is passed by hand and has to
// match the class.
template <class P>
PacketKind KindOf(std::string_view name) {
    return PacketKind{
        name,
        P{}.Id,
        []() -> std::shared_ptr<BasePacket> { return std::make_shared<P>(); },
        [](const BasePacket& packet) { return typeid(packet) == typeid(P); },
        [](const BasePacket& packet) { return Json(static_cast<const P&>(packet)); },
        [](const Json& json, BasePacket& packet) { json.get_to(static_cast<P&>(packet)); },
    };
}

// The table is built on the first call, so it does not depend on the order in which globals are
// initialised. The language makes that first initialisation safe across threads.
const auto& PacketKinds() {
    static const std::array KINDS{
        KindOf<ServerSuccessMessagePacket>("ServerSuccessMessagePacket"),
        KindOf<StartConnectionPacket>("StartConnectionPacket"),
        KindOf<JoinGroupRequestPacket>("JoinGroupRequestPacket"),
        KindOf<GroupInformationPacket>("GroupInformationPacket"),
        KindOf<ServerFailMessagePacket>("ServerFailMessagePacket"),
        KindOf<UpdateGroupSizePacket>("UpdateGroupSizePacket"),
        KindOf<PlayerStatePacket>("PlayerStatePacket"),
        KindOf<GroupMemberStatePacket>("GroupMemberStatePacket"),
        KindOf<RunStartPacket>("RunStartPacket"),
        KindOf<GroupMemberFinishedPacket>("GroupMemberFinishedPacket"),
        KindOf<RunFinishPacket>("RunFinishPacket"),
        KindOf<CreateGroupPacket>("CreateGroupPacket"),
        KindOf<CreateEventPacket>("CreateEventPacket"),
        KindOf<EventRequestPacket>("EventRequestPacket"),
        KindOf<EventResponsePacket>("EventResponsePacket"),
        KindOf<EventDurationPacket>("EventDurationPacket"),
        KindOf<EventDurationRequestPacket>("EventDurationRequestPacket"),
        KindOf<EventDurationResponsePacket>("EventDurationResponsePacket"),
        KindOf<GroupFinishedPacket>("GroupFinishedPacket"),
        KindOf<VersionPacket>("VersionPacket"),
        KindOf<NotificationPacket>("NotificationPacket"),
    };
    return KINDS;
}

// Returns the first entry that matches, or nullptr. The pointer refers to the static table and
// stays valid after the call. If two classes had the same id, a lookup by id would only find the
// earlier one.
const PacketKind* FindKind(auto&& matches) {
    const auto& kinds = PacketKinds();
    const auto found = std::find_if(kinds.begin(), kinds.end(), matches);
    return found == kinds.end() ? nullptr : &*found;
}

// Replaces invalid UTF-8, because dump would otherwise throw an error of its own while the message
// for the real one is being put together.
std::string DumpForMessage(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

// ---- The packet envelope

Json PacketToJson(const BasePacket& packet) {
    // Looks up by type and not by packet.Id, so the chosen kind is sure to fit the cast in
    // FieldsToJson.
    const auto* kind = FindKind([&](const PacketKind& k) { return k.IsKindOf(packet); });
    if (kind == nullptr) {
        // A logic_error and not a JsonInputError, since no input is at fault here: the class has
        // no entry in PacketKinds.
        throw std::logic_error("no JSON form for packet id " + std::to_string(packet.Id));
    }
    Json json = Json::object();
    json["id"] = packet.Id;
    json["packet"] = kind->Name;
    json["fields"] = kind->FieldsToJson(packet);
    return json;
}

// Finds the kind by "packet", by "id" or by both if they agree, then creates the packet and fills
// it from "fields". On a failure it throws, so the caller never receives a half-filled packet.
std::shared_ptr<BasePacket> PacketFromJson(const Json& json) {
    if (!json.is_object()) {
        throw JsonInputError("expected a JSON object with \"packet\" and \"fields\"");
    }
    // Without this check a misspelt "field" would be ignored and then reported as missing packet
    // fields, which points to the wrong place.
    for (const auto& item : json.items()) {
        if (item.key() != "id" && item.key() != "packet" && item.key() != "fields") {
            throw JsonInputError("unknown key \"" + item.key() +
                                 "\" (expected \"id\", \"packet\" and \"fields\")");
        }
    }
    const PacketKind* kind{nullptr};
    if (const auto name = json.find("packet"); name != json.end()) {
        if (!name->is_string()) {
            throw JsonInputError("\"packet\" must be the name of a packet class");
        }
        kind = FindKind([&](const PacketKind& k) { return k.Name == name->get<std::string>(); });
        if (kind == nullptr) {
            throw JsonInputError("unknown packet \"" + name->get<std::string>() + "\"");
        }
    }
    if (const auto id = json.find("id"); id != json.end()) {
        // The type sets the accepted range of 0 to 65535. An id of 70000 is therefore refused
        // instead of wrapping round to 4464.
        std::uint16_t idValue{0};
        try {
            ScalarFromJson(*id, idValue);
        } catch (const JsonInputError& error) {
            // The range check does not know which key it was reading, so the key is added to its
            // message here.
            throw JsonInputError(std::string{"\"id\": "} + error.what());
        }
        // The id picks the class only if no name was given. If a name has already chosen one, the
        // id merely has to confirm it.
        if (kind == nullptr) {
            kind = FindKind([&](const PacketKind& k) { return k.Id == idValue; });
            if (kind == nullptr) {
                throw JsonInputError("id " + std::to_string(idValue) + " has no packet class");
            }
        } else if (kind->Id != idValue) {
            throw JsonInputError("id " + std::to_string(idValue) + " does not match " +
                                 std::string{kind->Name} + ", whose id is " +
                                 std::to_string(kind->Id));
        }
    }
    if (kind == nullptr) {
        throw JsonInputError("\"packet\" (or \"id\") is missing");
    }
    auto packet = kind->Create();
    const auto fields = json.find("fields");
    try {
        if (fields != json.end() && !fields->is_object()) {
            throw JsonInputError("\"fields\" must be an object, got " + DumpForMessage(*fields));
        }
        // A missing "fields" is read as an empty object, so the error names the first field that
        // is required. For PlayerStatePacket it says that field 'State' is missing.
        kind->FieldsFromJson(fields == json.end() ? Json::object() : *fields, *packet);
    } catch (const JsonInputError& error) {
        // Describe folds the path into the message, and the new error has an empty path. The path
        // has grown from the inside out: "Name", then "[1].Name", then "PlayerData[1].Name".
        throw JsonInputError(std::string{kind->Name} + " " + error.Describe());
    }
    return packet;
}

// Reads a bare event object, without the envelope. Unlike for a packet there is no kind to choose,
// so unknown, missing and ill-typed fields are all reported by the Event table through get_to.
std::shared_ptr<Event> EventFromJson(const Json& json) {
    auto event = std::make_shared<Event>();
    try {
        json.get_to(*event);
    } catch (const JsonInputError& error) {
        throw JsonInputError("Event " + error.Describe());
    }
    return event;
}

} // namespace NorvaneWire

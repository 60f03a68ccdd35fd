// Sections: the game's packets as peer messages (Protocol Buffers, then
// FlatBuffers), reading every FlatBuffers field, benchmarks, registration.
#include "CodecPeers.h"

#include "Releaser.h"
#include "protocol/objects/Event.h"
#include "protocol/objects/GroupResult.h"
#include "protocol/objects/PlayerRunResult.h"
#include "protocol/objects/Target.h"
#include "protocol/objects/Vector2.h"
#include "protocol/objects/Vector3.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/CreateEventPacket.h"
#include "protocol/packets/CreateGroupPacket.h"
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
#include "protocol/packets/PlayerStatePacket.h"
#include "protocol/packets/RunFinishPacket.h"
#include "protocol/packets/RunStartPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "protocol/packets/StartConnectionPacket.h"
#include "protocol/packets/UpdateGroupSizePacket.h"
#include "protocol/packets/VersionPacket.h"
#include "session.pb.h"
#include "session_generated.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <google/protobuf/arena.h>
#include <google/protobuf/io/coded_stream.h>
#include <span>
#include <stdexcept>
#include <string_view>
#include <typeinfo>

namespace CodecPeers {

namespace {

using namespace NorvanePacketLibrary;
using namespace NorvanePacketLibrary::Packets;
namespace Pb = norvane_bench;
namespace Fb = NorvaneBench::Flat;

// Returns a reference, so a caller copies nothing. The static empty string lives until the program
// exits, which keeps the reference valid when the optional holds no value; otherwise the reference
// is valid only as long as the packet's own text. An absent text and an empty one become the same
// thing in both codecs.
const std::string& Text(const std::optional<std::string>& text) {
    static const std::string EMPTY;
    return text ? *text : EMPTY;
}

// Widens to the 32-bit number the Protocol Buffers setters are given. The FlatBuffers half does
// not use this helper: it casts its enums to eight bits.
template <class Enum>
std::uint32_t Number(Enum value) {
    return static_cast<std::uint32_t>(value);
}

// Because the argument is a reference to a polymorphic class, typeid looks at the object itself
// and names the derived packet class rather than BasePacket. The spelling is up to the compiler,
// so use it in error texts and not as a key.
std::string PacketName(const BasePacket& packet) {
    return typeid(packet).name();
}

// ---- Protocol Buffers ---------------------------------------------------------

void Fill(Pb::Vector2& out, const std::shared_ptr<Objects::Vector2>& in) {
    // A null vector leaves the message at its default zeros. The callers obtain it through
    // mutable_area_size(), which already marks it as present, so the area is encoded in either
    // case, just as Area() supplies a zero struct for FlatBuffers.
    if (in) {
        out.set_x(in->X);
        out.set_y(in->Y);
    }
}

// Serves both a packet sent on its own and each entry of an EventDurationResponsePacket, so a
// field added here reaches both.
void Fill(Pb::EventDuration& out, const EventDurationPacket& in) {
    out.set_event_id(in.EventId);
    out.set_name(Text(in.Name));
    out.set_start_ticks(in.StartTime.Ticks());
    out.set_end_ticks(in.EndTime.Ticks());
}

void Fill(Pb::DateFiltersPacket& out, const std::optional<std::vector<Filters::DateFilter>>& in) {
    // value_or returns a vector by value, so the loop walks a copy that lives until the loop ends,
    // and absent filters simply give no iterations. On this side the copy is made during Prepare,
    // outside the timed rounds.
    for (const Filters::DateFilter filter : in.value_or(std::vector<Filters::DateFilter>{})) {
        out.add_filters(Number(filter));
    }
}

// Runs once per packet in Prepare, so neither the casts nor the copying into message fields count
// towards the encode row. The first matching cast wins: a packet class derived from another listed
// class must be tested before its base, or the base's branch would take it and drop the extra
// fields.
Pb::Frame ToProtobuf(const BasePacket& packet) {
    Pb::Frame frame;
    if (const auto* p = dynamic_cast<const VersionPacket*>(&packet)) {
        // The outer mutable_version() selects this body in the frame, and the inner one creates
        // the version message within it. Both mutable_ calls create on first use and return the
        // existing message afterwards.
        auto& version = *frame.mutable_version()->mutable_version();
        // The Version pointer is dereferenced directly, so a VersionPacket given to this function
        // must carry one.
        version.set_major(p->Version->Major);
        version.set_minor(p->Version->Minor);
        version.set_patch(p->Version->Patch);
        version.set_build(p->Version->Build);
    } else if (const auto* p = dynamic_cast<const ServerSuccessMessagePacket*>(&packet)) {
        frame.mutable_server_success_message()->set_info(Text(p->Info));
    } else if (const auto* p = dynamic_cast<const StartConnectionPacket*>(&packet)) {
        frame.mutable_start_connection()->set_display_name(Text(p->DisplayName));
    } else if (const auto* p = dynamic_cast<const EventDurationRequestPacket*>(&packet)) {
        // Both filter requests use the same message type; what tells them apart is which field of
        // the frame holds it.
        Fill(*frame.mutable_event_duration_request(), p->Filters);
    } else if (const auto* p = dynamic_cast<const EventDurationResponsePacket*>(&packet)) {
        for (const auto& duration : *p->EventDurations) {
            // Asking for the response again on each turn yields the same message, so the durations
            // pile up in one list in packet order.
            Fill(*frame.mutable_event_duration_response()->add_event_durations(), *duration);
        }
    } else if (const auto* p = dynamic_cast<const CreateGroupPacket*>(&packet)) {
        auto& out = *frame.mutable_create_group();
        out.set_name(Text(p->Name));
        out.set_player_name(Text(p->PlayerName));
        out.set_event_id(p->EventId);
    } else if (const auto* p = dynamic_cast<const ServerFailMessagePacket*>(&packet)) {
        auto& out = *frame.mutable_server_fail_message();
        out.set_message(Number(p->Message));
        out.set_text_message(Text(p->TextMessage));
    } else if (const auto* p = dynamic_cast<const JoinGroupRequestPacket*>(&packet)) {
        auto& out = *frame.mutable_join_group_request();
        out.set_group_key(Text(p->GroupKey));
        out.set_player_name(Text(p->PlayerName));
        out.set_player_identifier(p->PlayerIdentifier);
    } else if (const auto* p = dynamic_cast<const GroupInformationPacket*>(&packet)) {
        auto& out = *frame.mutable_group_information();
        out.set_display_name(Text(p->DisplayName));
        out.set_group_key(Text(p->GroupKey));
        out.set_target_count(p->TargetCount);
        out.set_time_limit(p->TimeLimit);
        // Each add_player_data() appends a message owned by the list and returns a reference to
        // it, which is filled in place. The entries of PlayerData must not be null.
        for (const auto& member : *p->PlayerData) {
            auto& model = *out.add_player_data();
            model.set_name(Text(member->Name));
            model.set_identifier(member->Identifier);
            model.set_start_index(member->StartIndex);
            model.set_state(Number(member->State));
        }
        out.set_removed_targets(p->RemovedTargets);
        out.set_running_time(p->RunningTime);
        out.set_local_player_identifier(p->LocalPlayerIdentifier);
        Fill(*out.mutable_area_size(), p->AreaSize);
    } else if (const auto* p = dynamic_cast<const UpdateGroupSizePacket*>(&packet)) {
        auto& out = *frame.mutable_update_group_size();
        out.set_name(Text(p->Name));
        out.set_identifier(p->Identifier);
        out.set_start_index(p->StartIndex);
        out.set_join_or_left(Number(p->JoinOrLeft));
    } else if (const auto* p = dynamic_cast<const PlayerStatePacket*>(&packet)) {
        frame.mutable_player_state()->set_state(Number(p->State));
    } else if (const auto* p = dynamic_cast<const GroupMemberStatePacket*>(&packet)) {
        // The second call does not start over: mutable_ returns the message created by the first
        // one, so both fields land in the same body.
        frame.mutable_group_member_state()->set_player_id(p->PlayerID);
        frame.mutable_group_member_state()->set_state(Number(p->State));
    } else if (const auto* p = dynamic_cast<const RunStartPacket*>(&packet)) {
        auto& out = *frame.mutable_run_start();
        out.set_max_completion_time(p->MaxCompletionTime);
        out.set_player_id(p->PlayerID);
        for (const auto& target : *p->Targets) {
            // Targets are flattened: the Position inside each target is written straight into the
            // list entry, so each target needs a non-null Position.
            auto& position = *out.add_targets();
            position.set_x(target->Position->X);
            position.set_y(target->Position->Y);
            position.set_z(target->Position->Z);
        }
    } else if (const auto* p = dynamic_cast<const RunFinishPacket*>(&packet)) {
        frame.mutable_run_finish()->set_time(p->Time);
        frame.mutable_run_finish()->set_removed_targets(p->RemovedTargets);
    } else if (const auto* p = dynamic_cast<const GroupMemberFinishedPacket*>(&packet)) {
        auto& out = *frame.mutable_group_member_finished();
        out.set_player_id(p->PlayerID);
        out.set_removed_targets(p->RemovedTargets);
        out.set_time(p->Time);
    } else if (const auto* p = dynamic_cast<const GroupFinishedPacket*>(&packet)) {
        auto& out = *frame.mutable_group_finished();
        // The two lists of this packet are independent and may differ in length; each keeps the
        // order it has in the packet.
        for (const auto& result : *p->PlayerRunResults) {
            auto& run = *out.add_player_run_results();
            run.set_player_name(Text(result->PlayerName));
            run.set_total_run_time(result->TotalRunTime);
            run.set_fastest_run_time(result->FastestRunTime);
            run.set_run_count(result->RunCount);
        }
        out.set_total_run_time(p->TotalRunTime);
        out.set_removed_targets(p->RemovedTargets);
        for (const auto& score : *p->GroupResultHighScores) {
            auto& high = *out.add_group_result_high_scores();
            high.set_group_name(Text(score->GroupName));
            high.set_total_time_seconds(score->TotalTimeSeconds);
        }
    } else if (const auto* p = dynamic_cast<const NotificationPacket*>(&packet)) {
        frame.mutable_notification()->set_reason(Number(p->Reason));
    } else if (const auto* p = dynamic_cast<const EventRequestPacket*>(&packet)) {
        Fill(*frame.mutable_event_request(), p->Filters);
    } else if (const auto* p = dynamic_cast<const EventDurationPacket*>(&packet)) {
        Fill(*frame.mutable_event_duration(), *p);
    } else if (const auto* p = dynamic_cast<const CreateEventPacket*>(&packet)) {
        auto& out = *frame.mutable_create_event();
        // The nested event is read by reference to avoid copying it, and must be present. The
        // signature belongs to the outer message and is set after the event's own fields.
        const Objects::Event& in = *p->Event;
        auto& event = *out.mutable_event();
        event.set_event_id(in.EventId);
        event.set_name(Text(in.Name));
        event.set_group_target_count(in.GroupTargetCount);
        event.set_group_time_limit(in.GroupTimeLimit);
        event.set_run_target_limit(in.RunTargetLimit);
        event.set_run_time_limit(in.RunTimeLimit);
        Fill(*event.mutable_area_size(), in.AreaSize);
        event.set_min_target_height(in.MinTargetHeight);
        event.set_max_target_height(in.MaxTargetHeight);
        event.set_start_ticks(in.StartTime.Ticks());
        event.set_end_ticks(in.EndTime.Ticks());
        out.set_signature(Text(p->Signature));
    } else {
        // Reached when no cast matched. Since conversion happens in Prepare, an unsupported packet
        // stops the registration with its type name instead of disappearing from the measured
        // stream. A new packet type needs a branch here and another in ToFlatBuffers.
        throw std::logic_error("no Protocol Buffers message for " + PacketName(packet));
    }
    return frame;
}

// ---- FlatBuffers ----------------------------------------------------------------

using Builder = flatbuffers::FlatBufferBuilder;
// Builds one packet's frame in a cleared builder and finishes it.
using BuildFrame = std::function<void(Builder&)>;

// Writes the text into the buffer at once and returns its offset. FlatBuffers does not allow an
// object to be started while a table is under construction, so callers create all their strings
// before calling the table's Create function. An absent text is stored as an empty string, so the
// field is still present for the reader.
flatbuffers::Offset<flatbuffers::String> String(Builder& builder,
                                                const std::optional<std::string>& text) {
    return builder.CreateString(Text(text));
}

// Returns the struct by value. Callers keep it in a local variable because the generated Create
// functions take its address and copy the contents into the table.
Fb::Vector2 Area(const std::shared_ptr<Objects::Vector2>& area) {
    return area ? Fb::Vector2{area->X, area->Y} : Fb::Vector2{};
}

flatbuffers::Offset<Fb::EventDuration> Duration(Builder& builder, const EventDurationPacket& in) {
    // The name has to be complete before CreateEventDuration opens the table that refers to it.
    // The function finishes no frame, so its offset can serve as a list entry or as a whole body.
    const auto name = String(builder, in.Name);
    return Fb::CreateEventDuration(builder, in.EventId, name, in.StartTime.Ticks(),
                                   in.EndTime.Ticks());
}

flatbuffers::Offset<flatbuffers::Vector<std::uint8_t>>
FilterList(Builder& builder, const std::optional<std::vector<Filters::DateFilter>>& filters) {
    // The bytes are gathered here first because CreateVector wants one contiguous range. Unlike
    // its Protocol Buffers counterpart, this runs inside each timed build, so the copy made by
    // value_or and this vector are part of the measured work. Absent filters produce an empty
    // vector, not a null field.
    std::vector<std::uint8_t> numbers;
    for (const Filters::DateFilter filter : filters.value_or(std::vector<Filters::DateFilter>{})) {
        numbers.push_back(static_cast<std::uint8_t>(filter));
    }
    return builder.CreateVector(numbers);
}

template <class Table>
void Finish(Builder& builder, Fb::Body type, flatbuffers::Offset<Table> body) {
    // Union() strips the table type from the offset, so the compiler cannot check that type and
    // body belong together. They must match, because the reader chooses its accessor from the
    // stored type alone. The size-prefixed form puts a four-byte length in front of the buffer,
    // which FlatVerifyReadRound uses to find the next one.
    builder.FinishSizePrefixed(Fb::CreateFrame(builder, type, body.Union()));
}

template <class Packet>
const Packet* As(const PacketPtr& packet) {
    // Gives a borrowed pointer, or null when the packet is of another class. It takes no share in
    // the packet's ownership.
    return dynamic_cast<const Packet*>(packet.get());
}

// The builder of one packet, from the game's packet object, found once.
BuildFrame ToFlatBuffers(const PacketPtr& packet) {
    // The casts run while the session is prepared; a timed build only calls the chosen lambda.
    // Each lambda captures the raw pointer p and reads the packet's fields anew on each call, so
    // the packet objects must stay alive and unchanged until the benchmarks have finished. As in
    // ToProtobuf, a derived packet class must be tested before its base.
    if (const auto* p = As<VersionPacket>(packet)) {
        return [p](Builder& b) {
            // Version is a FlatBuffers struct, stored inline in its table rather than through an
            // offset. The local needs to live only until CreateVersionPacket has copied it.
            const Fb::Version version{p->Version->Major, p->Version->Minor, p->Version->Patch,
                                      p->Version->Build};
            Finish(b, Fb::Body::VersionPacket, Fb::CreateVersionPacket(b, &version));
        };
    }
    if (const auto* p = As<ServerSuccessMessagePacket>(packet)) {
        return [p](Builder& b) {
            const auto info = String(b, p->Info);
            Finish(b, Fb::Body::ServerSuccessMessagePacket,
                   Fb::CreateServerSuccessMessagePacket(b, info));
        };
    }
    if (const auto* p = As<StartConnectionPacket>(packet)) {
        return [p](Builder& b) {
            const auto name = String(b, p->DisplayName);
            Finish(b, Fb::Body::StartConnectionPacket, Fb::CreateStartConnectionPacket(b, name));
        };
    }
    if (const auto* p = As<EventDurationRequestPacket>(packet)) {
        return [p](Builder& b) {
            const auto filters = FilterList(b, p->Filters);
            Finish(b, Fb::Body::DateFiltersPacket, Fb::CreateDateFiltersPacket(b, filters));
        };
    }
    if (const auto* p = As<EventDurationResponsePacket>(packet)) {
        return [p](Builder& b) {
            // Children first, parent last: each duration is written completely and only its offset
            // is remembered, then the vector of offsets is written, then the table that points at
            // the vector. Starting the vector before the durations were done would nest two
            // objects, which the builder forbids.
            std::vector<flatbuffers::Offset<Fb::EventDuration>> durations;
            for (const auto& duration : *p->EventDurations) {
                durations.push_back(Duration(b, *duration));
            }
            const auto list = b.CreateVector(durations);
            Finish(b, Fb::Body::EventDurationResponsePacket,
                   Fb::CreateEventDurationResponsePacket(b, list));
        };
    }
    if (const auto* p = As<CreateGroupPacket>(packet)) {
        return [p](Builder& b) {
            const auto name = String(b, p->Name);
            const auto player = String(b, p->PlayerName);
            Finish(b, Fb::Body::CreateGroupPacket,
                   Fb::CreateCreateGroupPacket(b, name, player, p->EventId));
        };
    }
    if (const auto* p = As<ServerFailMessagePacket>(packet)) {
        return [p](Builder& b) {
            const auto text = String(b, p->TextMessage);
            Finish(
                b, Fb::Body::ServerFailMessagePacket,
                Fb::CreateServerFailMessagePacket(b, static_cast<std::uint8_t>(p->Message), text));
        };
    }
    if (const auto* p = As<JoinGroupRequestPacket>(packet)) {
        return [p](Builder& b) {
            // Both strings are finished before the table begins. Their offsets have the same type,
            // so swapping key and player in the call below would compile and exchange the two
            // texts.
            const auto key = String(b, p->GroupKey);
            const auto player = String(b, p->PlayerName);
            Finish(b, Fb::Body::JoinGroupRequestPacket,
                   Fb::CreateJoinGroupRequestPacket(b, key, player, p->PlayerIdentifier));
        };
    }
    if (const auto* p = As<GroupInformationPacket>(packet)) {
        return [p](Builder& b) {
            std::vector<flatbuffers::Offset<Fb::PlayerModel>> members;
            // Each member's name precedes its own table, and all member tables precede the vector.
            // The inner name is separate from the display name created after the loop.
            for (const auto& member : *p->PlayerData) {
                const auto name = String(b, member->Name);
                members.push_back(Fb::CreatePlayerModel(b, name, member->Identifier,
                                                        member->StartIndex,
                                                        static_cast<std::uint8_t>(member->State)));
            }
            const auto list = b.CreateVector(members);
            const auto name = String(b, p->DisplayName);
            const auto key = String(b, p->GroupKey);
            // Kept in a local since its address is passed below; a null AreaSize arrives there as
            // a struct of zeros.
            const Fb::Vector2 area = Area(p->AreaSize);
            Finish(b, Fb::Body::GroupInformationPacket,
                   Fb::CreateGroupInformationPacket(b, name, key, p->TargetCount, p->TimeLimit,
                                                    list, p->RemovedTargets, p->RunningTime,
                                                    p->LocalPlayerIdentifier, &area));
        };
    }
    if (const auto* p = As<UpdateGroupSizePacket>(packet)) {
        return [p](Builder& b) {
            const auto name = String(b, p->Name);
            Finish(b, Fb::Body::UpdateGroupSizePacket,
                   Fb::CreateUpdateGroupSizePacket(b, name, p->Identifier, p->StartIndex,
                                                   static_cast<std::uint8_t>(p->JoinOrLeft)));
        };
    }
    if (const auto* p = As<PlayerStatePacket>(packet)) {
        return [p](Builder& b) {
            Finish(b, Fb::Body::PlayerStatePacket,
                   Fb::CreatePlayerStatePacket(b, static_cast<std::uint8_t>(p->State)));
        };
    }
    if (const auto* p = As<GroupMemberStatePacket>(packet)) {
        return [p](Builder& b) {
            Finish(b, Fb::Body::GroupMemberStatePacket,
                   Fb::CreateGroupMemberStatePacket(b, p->PlayerID,
                                                    static_cast<std::uint8_t>(p->State)));
        };
    }
    if (const auto* p = As<RunStartPacket>(packet)) {
        return [p](Builder& b) {
            // Targets are structs, so their values lie side by side in the vector without offsets.
            // That is why plain values are collected here and CreateVectorOfStructs is used, where
            // the lists of tables use CreateVector with offsets.
            std::vector<Fb::Target> targets;
            for (const auto& target : *p->Targets) {
                targets.emplace_back(target->Position->X, target->Position->Y, target->Position->Z);
            }
            const auto list = b.CreateVectorOfStructs(targets);
            Finish(b, Fb::Body::RunStartPacket,
                   Fb::CreateRunStartPacket(b, p->MaxCompletionTime, p->PlayerID, list));
        };
    }
    if (const auto* p = As<RunFinishPacket>(packet)) {
        return [p](Builder& b) {
            Finish(b, Fb::Body::RunFinishPacket,
                   Fb::CreateRunFinishPacket(b, p->Time, p->RemovedTargets));
        };
    }
    if (const auto* p = As<GroupMemberFinishedPacket>(packet)) {
        return [p](Builder& b) {
            Finish(b, Fb::Body::GroupMemberFinishedPacket,
                   Fb::CreateGroupMemberFinishedPacket(b, p->PlayerID, p->RemovedTargets, p->Time));
        };
    }
    if (const auto* p = As<GroupFinishedPacket>(packet)) {
        return [p](Builder& b) {
            // Both lists follow the same pattern: names, then entry tables, then the vectors, then
            // the packet table. The vectors are written only after both loops, but either could be
            // written as soon as its own loop is done.
            std::vector<flatbuffers::Offset<Fb::PlayerRunResult>> runs;
            for (const auto& result : *p->PlayerRunResults) {
                const auto name = String(b, result->PlayerName);
                runs.push_back(Fb::CreatePlayerRunResult(b, name, result->TotalRunTime,
                                                         result->FastestRunTime, result->RunCount));
            }
            std::vector<flatbuffers::Offset<Fb::GroupResult>> scores;
            for (const auto& score : *p->GroupResultHighScores) {
                const auto name = String(b, score->GroupName);
                scores.push_back(Fb::CreateGroupResult(b, name, score->TotalTimeSeconds));
            }
            const auto runList = b.CreateVector(runs);
            const auto scoreList = b.CreateVector(scores);
            Finish(b, Fb::Body::GroupFinishedPacket,
                   Fb::CreateGroupFinishedPacket(b, runList, p->TotalRunTime, p->RemovedTargets,
                                                 scoreList));
        };
    }
    if (const auto* p = As<NotificationPacket>(packet)) {
        return [p](Builder& b) {
            Finish(b, Fb::Body::NotificationPacket,
                   Fb::CreateNotificationPacket(b, static_cast<std::uint8_t>(p->Reason)));
        };
    }
    if (const auto* p = As<EventRequestPacket>(packet)) {
        return [p](Builder& b) {
            const auto filters = FilterList(b, p->Filters);
            Finish(b, Fb::Body::EventRequestPacket, Fb::CreateEventRequestPacket(b, filters));
        };
    }
    if (const auto* p = As<EventDurationPacket>(packet)) {
        // The duration table itself is the body here, with no packet table around it, so the type
        // is EventDuration.
        return [p](Builder& b) { Finish(b, Fb::Body::EventDuration, Duration(b, *p)); };
    }
    if (const auto* p = As<CreateEventPacket>(packet)) {
        return [p](Builder& b) {
            const Objects::Event& in = *p->Event;
            // Order matters across two levels: the event's name, then the event table, then the
            // signature, and last the packet table that refers to the event and the signature. The
            // signature could come before the event, but not between the start and end of either
            // table.
            const auto name = String(b, in.Name);
            const Fb::Vector2 area = Area(in.AreaSize);
            const auto event =
                Fb::CreateEvent(b, in.EventId, name, in.GroupTargetCount, in.GroupTimeLimit,
                                in.RunTargetLimit, in.RunTimeLimit, &area, in.MinTargetHeight,
                                in.MaxTargetHeight, in.StartTime.Ticks(), in.EndTime.Ticks());
            const auto signature = String(b, p->Signature);
            Finish(b, Fb::Body::CreateEventPacket,
                   Fb::CreateCreateEventPacket(b, event, signature));
        };
    }
    // Ends the preparation for a packet that has no table, in the same way as the throw in
    // ToProtobuf.
    throw std::logic_error("no FlatBuffers table for " + PacketName(*packet));
}

// ---- Reading every FlatBuffers field ----------------------------------------------

// Folds every field into a sum, so that none of the reads can be left out.
class FieldSum {
public:
    void Add(const flatbuffers::String* text) {
        // A null string adds nothing. Otherwise the length and the first character are added: "AB"
        // gives 2 + 65 = 67, and an empty string gives 0. Going through unsigned char keeps a byte
        // above 127 from being added as a negative number. The remaining characters are not
        // visited.
        if (text != nullptr) {
            sum += text->size() + static_cast<unsigned char>(text->size() > 0 ? text->Get(0) : 0);
        }
    }
    // Takes the plain numbers. For the pointer types with an overload of their own the compiler
    // prefers that overload; any other pointer lands here and fails to compile at the cast. Inside
    // this template, Number is the type parameter and hides the function of that name. A
    // fractional value loses its fraction, which is fine for a sum that just has to depend on the
    // reads.
    template <class Number>
    void Add(Number value) {
        sum += static_cast<std::uint64_t>(value);
    }
    void Add(const Fb::Vector2* area) {
        if (area != nullptr) {
            // The components are added together first, so the conversion to an integer happens
            // once for the pair.
            Add(area->x() + area->y());
        }
    }
    void Add(const Fb::EventDuration* duration) {
        // Expects a non-null table. The callers pass entries of a duration list, or the body after
        // its type has been checked.
        Add(duration->event_id());
        Add(duration->name());
        Add(duration->start_ticks());
        Add(duration->end_ticks());
    }
    void Add(const flatbuffers::Vector<std::uint8_t>* filters) {
        if (filters != nullptr) {
            // Visits each element, so the cost grows with the number of filters; an empty or null
            // list adds nothing.
            for (const std::uint8_t filter : *filters) {
                Add(filter);
            }
        }
    }
    std::uint64_t Sum() const { return sum; }

private:
    // Unsigned, so a large total wraps around harmlessly. The value has no meaning beyond showing
    // that the fields were read.
    std::uint64_t sum{0};
};

void ReadEveryField(const Fb::Frame& frame, FieldSum& fields) {
    // Each body_as_ accessor returns null unless the stored type matches, so the case label must
    // name the same table as the accessor. The caller has verified the buffer. Lists and nested
    // objects are dereferenced without a null test because the builders in ToFlatBuffers write
    // them even when a list is empty.
    switch (frame.body_type()) {
    case Fb::Body::VersionPacket: {
        const Fb::Version* version = frame.body_as_VersionPacket()->version();
        // Each of the four parts is loaded, but only their total goes into the sum.
        fields.Add(version->major() + version->minor() + version->patch() + version->build());
        break;
    }
    case Fb::Body::ServerSuccessMessagePacket:
        fields.Add(frame.body_as_ServerSuccessMessagePacket()->info());
        break;
    case Fb::Body::StartConnectionPacket:
        fields.Add(frame.body_as_StartConnectionPacket()->display_name());
        break;
    // This is the body built for an EventDurationRequestPacket; the event request has a case of
    // its own although it carries the same kind of list.
    case Fb::Body::DateFiltersPacket:
        fields.Add(frame.body_as_DateFiltersPacket()->filters());
        break;
    case Fb::Body::EventDurationResponsePacket:
        for (const Fb::EventDuration* duration :
             *frame.body_as_EventDurationResponsePacket()->event_durations()) {
            fields.Add(duration);
        }
        break;
    case Fb::Body::CreateGroupPacket: {
        const auto* p = frame.body_as_CreateGroupPacket();
        fields.Add(p->name());
        fields.Add(p->player_name());
        fields.Add(p->event_id());
        break;
    }
    case Fb::Body::ServerFailMessagePacket: {
        const auto* p = frame.body_as_ServerFailMessagePacket();
        fields.Add(p->message());
        fields.Add(p->text_message());
        break;
    }
    case Fb::Body::JoinGroupRequestPacket: {
        const auto* p = frame.body_as_JoinGroupRequestPacket();
        fields.Add(p->group_key());
        fields.Add(p->player_name());
        fields.Add(p->player_identifier());
        break;
    }
    case Fb::Body::GroupInformationPacket: {
        const auto* p = frame.body_as_GroupInformationPacket();
        fields.Add(p->display_name());
        fields.Add(p->group_key());
        fields.Add(p->target_count());
        fields.Add(p->time_limit());
        // An empty group runs no iterations, because the builder stored an empty vector and not a
        // null one.
        for (const Fb::PlayerModel* member : *p->player_data()) {
            fields.Add(member->name());
            fields.Add(member->identifier());
            fields.Add(member->start_index());
            fields.Add(member->state());
        }
        fields.Add(p->removed_targets());
        fields.Add(p->running_time());
        fields.Add(p->local_player_identifier());
        fields.Add(p->area_size());
        break;
    }
    case Fb::Body::UpdateGroupSizePacket: {
        const auto* p = frame.body_as_UpdateGroupSizePacket();
        fields.Add(p->name());
        fields.Add(p->identifier());
        fields.Add(p->start_index());
        fields.Add(p->join_or_left());
        break;
    }
    case Fb::Body::PlayerStatePacket:
        fields.Add(frame.body_as_PlayerStatePacket()->state());
        break;
    case Fb::Body::GroupMemberStatePacket: {
        const auto* p = frame.body_as_GroupMemberStatePacket();
        fields.Add(p->player_id());
        fields.Add(p->state());
        break;
    }
    case Fb::Body::RunStartPacket: {
        const auto* p = frame.body_as_RunStartPacket();
        fields.Add(p->max_completion_time());
        fields.Add(p->player_id());
        for (const Fb::Target* target : *p->targets()) {
            // All three coordinates are read before their total is converted, so this costs one
            // conversion per target.
            fields.Add(target->x() + target->y() + target->z());
        }
        break;
    }
    case Fb::Body::RunFinishPacket: {
        const auto* p = frame.body_as_RunFinishPacket();
        fields.Add(p->time());
        fields.Add(p->removed_targets());
        break;
    }
    case Fb::Body::GroupMemberFinishedPacket: {
        const auto* p = frame.body_as_GroupMemberFinishedPacket();
        fields.Add(p->player_id());
        fields.Add(p->removed_targets());
        fields.Add(p->time());
        break;
    }
    case Fb::Body::GroupFinishedPacket: {
        const auto* p = frame.body_as_GroupFinishedPacket();
        for (const Fb::PlayerRunResult* run : *p->player_run_results()) {
            fields.Add(run->player_name());
            fields.Add(run->total_run_time());
            fields.Add(run->fastest_run_time());
            fields.Add(run->run_count());
        }
        fields.Add(p->total_run_time());
        fields.Add(p->removed_targets());
        for (const Fb::GroupResult* score : *p->group_result_high_scores()) {
            fields.Add(score->group_name());
            fields.Add(score->total_time_seconds());
        }
        break;
    }
    case Fb::Body::NotificationPacket:
        fields.Add(frame.body_as_NotificationPacket()->reason());
        break;
    case Fb::Body::EventRequestPacket:
        fields.Add(frame.body_as_EventRequestPacket()->filters());
        break;
    case Fb::Body::EventDuration:
        // Passes the table pointer itself, which selects the overload that reads the four duration
        // fields.
        fields.Add(frame.body_as_EventDuration());
        break;
    case Fb::Body::CreateEventPacket: {
        const auto* p = frame.body_as_CreateEventPacket();
        // The event is a table of its own, reached through an offset, whereas its area is a struct
        // that lies inline in that table.
        const Fb::Event* event = p->event();
        fields.Add(event->event_id());
        fields.Add(event->name());
        fields.Add(event->group_target_count());
        fields.Add(event->group_time_limit());
        fields.Add(event->run_target_limit());
        fields.Add(event->run_time_limit());
        fields.Add(event->area_size());
        fields.Add(event->min_target_height());
        fields.Add(event->max_target_height());
        fields.Add(event->start_ticks());
        fields.Add(event->end_ticks());
        fields.Add(p->signature());
        break;
    }
    // A frame without a body adds nothing. With no default label, a compiler that checks enum
    // switches can point out a body type that has no case here.
    case Fb::Body::NONE:
        break;
    }
}

// ---- Benchmarks -------------------------------------------------------------------

struct Session {
    // Converted once and then only serialized, so the encode row measures encoding alone. The
    // position of a packet is the same here and in Builders.
    std::vector<Pb::Frame> Messages;
    std::vector<std::uint8_t> ProtobufStream; // length-delimited messages
    // These hold borrowed pointers to the packets, so a session must not be run after the packets
    // are gone.
    std::vector<BuildFrame> Builders;
    std::vector<std::uint8_t> FlatStream; // size-prefixed buffers, each padded to 8 bytes
};

// FlatBuffers aligns fields relative to the buffer, which helps only if the buffer itself starts
// at an aligned address. BuildAll and FlatVerifyReadRound must round with this same value;
// otherwise the reader would look for the next length prefix in the wrong place.
constexpr std::size_t FLAT_ALIGNMENT = 8;

// Writes without knowing how much room there is, so out must hold all messages and their prefixes.
// Prepare provides an upper bound, and the encode benchmark a buffer of the exact length found
// there.
std::size_t SerializeAll(const std::vector<Pb::Frame>& messages, std::uint8_t* out) {
    std::uint8_t* next = out;
    for (const Pb::Frame& message : messages) {
        // ByteSizeLong() also stores the sizes of the nested messages, and
        // SerializeWithCachedSizesToArray relies on them, so it has to be called first for each
        // message. A message of 300 bytes gets the prefix AC 02 and takes 302 bytes in the stream.
        const auto size = static_cast<std::uint32_t>(message.ByteSizeLong());
        next = google::protobuf::io::CodedOutputStream::WriteVarint32ToArray(size, next);
        next = message.SerializeWithCachedSizesToArray(next);
    }
    return static_cast<std::size_t>(next - out);
}

// Appends each built buffer to out, as a sender copies it into its stream.
void BuildAll(const std::vector<BuildFrame>& builders, Builder& builder,
              std::vector<std::uint8_t>& out) {
    // Clearing keeps the vector's capacity, so repeated rounds over the same builders can reuse
    // the storage.
    out.clear();
    for (const BuildFrame& build : builders) {
        // A finished builder cannot take another frame until it is cleared. Clearing keeps its
        // memory, so it does not have to grow again for each packet.
        builder.Clear();
        build(builder);
        const std::size_t size = builder.GetSize();
        const std::size_t at = out.size();
        // Rounds up to the next multiple of 8: a size of 37 gives (37 + 7) / 8 * 8 = 40, and 40
        // stays 40. resize fills the new bytes with zeros, so the padding has a defined content.
        out.resize(at + (size + FLAT_ALIGNMENT - 1) / FLAT_ALIGNMENT * FLAT_ALIGNMENT);
        // The destination is computed after resize, which may have moved the storage. The size
        // counts the length prefix too, since the buffer was finished with one.
        std::memcpy(out.data() + at, builder.GetBufferPointer(), size);
    }
}

// Makes everything the rows share, before any timing starts. Each packet passes through both
// conversions, so a type unknown to either one throws here.
Session Prepare(const std::vector<PacketPtr>& packets) {
    Session session;
    std::size_t bound = 0;
    for (const PacketPtr& packet : packets) {
        session.Messages.push_back(ToProtobuf(*packet));
        // A 32-bit length takes at most five bytes as a varint, so this bound holds for each
        // message without computing the real prefix length.
        bound += session.Messages.back().ByteSizeLong() + 5;
        session.Builders.push_back(ToFlatBuffers(packet));
    }
    session.ProtobufStream.resize(bound);
    // The inner call finishes before the outer resize begins, so it writes into the full bound and
    // the vector is then cut to what was written. One message of 300 bytes reserves 305 and ends
    // at 302.
    session.ProtobufStream.resize(SerializeAll(session.Messages, session.ProtobufStream.data()));
    // The 1024 bytes are only a starting size, as the builder grows when a frame needs more. It
    // can go away at the end since BuildAll copies each buffer out.
    Builder builder{1024};
    BuildAll(session.Builders, builder, session.FlatStream);
    return session;
}

// Calls each(message bytes) for every length-delimited message of the stream.
template <class Each>
void ForEachMessage(std::span<const std::uint8_t> stream, Each&& each) {
    // Expects the layout SerializeAll writes, with whole prefixes and whole messages. The end is
    // compared only between messages, so the stream must finish exactly after one. An empty stream
    // makes no calls.
    const std::uint8_t* next = stream.data();
    const std::uint8_t* const end = next + stream.size();
    while (next < end) {
        std::uint32_t size = 0;
        int shift = 0;
        while (true) {
            const std::uint8_t byte = *next++;
            // Each byte carries seven bits, the lowest first, and its top bit says that another
            // follows. AC 02 gives 0x2C = 44, then 2 << 7 = 256, together 300.
            size |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                break;
            }
            shift += 7;
        }
        // The pointer refers into the stream and is not a copy. A message of length zero is still
        // reported, with size 0.
        each(next, size);
        next += size;
    }
}

struct Counters {
    // Reports a row's figures when it goes out of scope. A row creates it after its buffers and
    // other helpers, so their allocations are not counted, and before the timed loop. Being
    // declared last, it is also destroyed first, while those helpers still exist.
    benchmark::State& state;
    std::size_t bytesPerRound;
    std::size_t packetsPerRound;
    AllocationCount allocations;
    // Takes the starting count when the object is created. It must stay below allocations, since
    // members are initialized in the order of their declaration and this one calls that one.
    std::uint64_t allocationsBefore{allocations()};

    ~Counters() {
        // The iteration count is read here, after the loop, because the library decides how many
        // rounds to run.
        const auto rounds = static_cast<double>(state.iterations());
        const double packets = rounds * static_cast<double>(packetsPerRound);
        state.SetBytesProcessed(
            static_cast<std::int64_t>(rounds * static_cast<double>(bytesPerRound)));
        // kIsRate makes the library divide by the measured time, so the total goes in here rather
        // than a rate.
        state.counters["packets/s"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
        // The guard avoids dividing by zero when no packet was processed. With 1000 rounds of 50
        // packets and 100000 new allocations, the row shows 100000 / 50000 = 2.
        state.counters["allocs/packet"] = benchmark::Counter(
            packets > 0.0 ? static_cast<double>(allocations() - allocationsBefore) / packets : 0.0);
    }
};

// One round of each row, in functions of their own for instruction counts
// (see EncodeRound in CodecBench.cpp).
[[gnu::noinline]] void ProtobufEncodeRound(const Session& session, std::uint8_t* out) {
    // Using the returned size keeps the call alive, and the clobber afterwards makes the compiler
    // treat the bytes written to out as observed, so the stores cannot be dropped.
    benchmark::DoNotOptimize(SerializeAll(session.Messages, out));
    benchmark::ClobberMemory();
}

[[gnu::noinline]] bool ProtobufDecodeRound(std::span<const std::uint8_t> stream) {
    bool isParsed = true;
    ForEachMessage(stream, [&](const std::uint8_t* bytes, std::uint32_t size) {
        // A new frame for each message, destroyed at the end of the call, so the time includes
        // building and freeing its contents on this thread.
        Pb::Frame frame;
        // The parse stands to the left of &&, so it runs even after an earlier failure. With the
        // operands swapped, the first bad message would turn the rest of the round into a plain
        // walk over the stream.
        isParsed = frame.ParseFromArray(bytes, static_cast<int>(size)) && isParsed;
        benchmark::DoNotOptimize(frame.body_case());
    });
    return isParsed;
}

// Each message to the heap and on to the releasing thread.
[[gnu::noinline]] bool
ProtobufDecodeReleasedRound(std::span<const std::uint8_t> stream,
                            Bench::Releaser<std::unique_ptr<Pb::Frame>>& releaser) {
    bool isParsed = true;
    ForEachMessage(stream, [&](const std::uint8_t* bytes, std::uint32_t size) {
        auto frame = std::make_unique<Pb::Frame>();
        isParsed = frame->ParseFromArray(bytes, static_cast<int>(size)) && isParsed;
        // Read before the move below, after which this pointer is empty and the releaser owns the
        // message.
        benchmark::DoNotOptimize(frame->body_case());
        releaser.Add(std::move(frame));
    });
    return isParsed;
}

// The arena is reset every 4 KiB of input, as a reader would per received chunk.
[[gnu::noinline]] bool ProtobufDecodeArenaRound(std::span<const std::uint8_t> stream,
                                                google::protobuf::Arena& arena) {
    constexpr std::size_t RESET_BYTES = 4096;
    bool isParsed = true;
    std::size_t sinceReset = 0;
    ForEachMessage(stream, [&](const std::uint8_t* bytes, std::uint32_t size) {
        // The arena owns the frame and its nested messages, so nothing here deletes them, and the
        // pointer is valid only until the next reset.
        auto* frame = google::protobuf::Arena::CreateMessage<Pb::Frame>(&arena);
        isParsed = frame->ParseFromArray(bytes, static_cast<int>(size)) && isParsed;
        benchmark::DoNotOptimize(frame->body_case());
        // Counts message bytes without their prefixes. With messages of 1000 bytes the reset comes
        // after the fifth, when the count reaches 5000, because 4000 is still below the limit.
        sinceReset += size;
        if (sinceReset >= RESET_BYTES) {
            // Comes after the last use of frame, since it destroys all the messages made since the
            // previous reset, this one included.
            arena.Reset();
            sinceReset = 0;
        }
    });
    return isParsed;
}

[[gnu::noinline]] void FlatBuildRound(const Session& session, Builder& builder,
                                      std::vector<std::uint8_t>& out) {
    // Builds from the packet objects, so a round covers walking their fields, writing the tables
    // and copying into out. The Protocol Buffers encode row starts from messages that are already
    // filled.
    BuildAll(session.Builders, builder, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
}

[[gnu::noinline]] bool FlatVerifyReadRound(std::span<const std::uint8_t> stream) {
    FieldSum fields;
    std::size_t offset = 0;
    while (offset < stream.size()) {
        const std::uint8_t* buffer = stream.data() + offset;
        // The stored length does not count its own four bytes, so they are added for the verifier
        // and for the step to the next buffer. A stored 33 means 37 bytes in all and a step of 40.
        const std::size_t size = flatbuffers::GetPrefixedSize(buffer) + sizeof(std::uint32_t);
        flatbuffers::Verifier verifier{buffer, size};
        // Verification checks that offsets stay within the buffer, so it must come before any
        // field is read. A failure ends the round at once, leaving the rest of the stream unread.
        if (!Fb::VerifySizePrefixedFrameBuffer(verifier)) {
            return false;
        }
        ReadEveryField(*Fb::GetSizePrefixedFrame(buffer), fields);
        offset += (size + FLAT_ALIGNMENT - 1) / FLAT_ALIGNMENT * FLAT_ALIGNMENT;
    }
    // The sum leaves through here; without a use of it the compiler could remove the field reads
    // as having no effect.
    benchmark::DoNotOptimize(fields.Sum());
    return true;
}

void ProtobufEncode(benchmark::State& state, const Session& session, AllocationCount allocations) {
    // The messages do not change between rounds, so the length found in Prepare fits each of them.
    // Allocated before Counters, this buffer stays out of the allocation figure.
    std::vector<std::uint8_t> out(session.ProtobufStream.size());
    const Counters counters{state, out.size(), session.Messages.size(), allocations};
    for (auto _ : state) {
        ProtobufEncodeRound(session, out.data());
    }
}

void ProtobufDecode(benchmark::State& state, const Session& session, AllocationCount allocations) {
    const std::span<const std::uint8_t> stream{session.ProtobufStream};
    const Counters counters{state, stream.size(), session.Messages.size(), allocations};
    for (auto _ : state) {
        if (!ProtobufDecodeRound(stream)) {
            // SkipWithError marks the row as failed but does not leave the loop by itself, hence
            // the break.
            state.SkipWithError("a message did not parse");
            break;
        }
    }
}

void ProtobufDecodeReleased(benchmark::State& state, const Session& session,
                            AllocationCount allocations) {
    const std::span<const std::uint8_t> stream{session.ProtobufStream};
    // Lives across all rounds, so creating it is not part of the timed loop. Counters comes after
    // it and therefore reports before the releaser is destroyed.
    Bench::Releaser<std::unique_ptr<Pb::Frame>> releaser;
    const Counters counters{state, stream.size(), session.Messages.size(), allocations};
    for (auto _ : state) {
        if (!ProtobufDecodeReleasedRound(stream, releaser)) {
            state.SkipWithError("a message did not parse");
            break;
        }
    }
}

void ProtobufDecodeArena(benchmark::State& state, const Session& session,
                         AllocationCount allocations) {
    const std::span<const std::uint8_t> stream{session.ProtobufStream};
    google::protobuf::ArenaOptions options;
    // An arena normally starts with small blocks and enlarges them up to the maximum. Equal limits
    // give ordinary blocks one size from the start, so early rounds do not differ from later ones
    // in this respect.
    options.start_block_size = 64 * 1024;
    options.max_block_size = 64 * 1024;
    google::protobuf::Arena arena{options};
    const Counters counters{state, stream.size(), session.Messages.size(), allocations};
    for (auto _ : state) {
        if (!ProtobufDecodeArenaRound(stream, arena)) {
            state.SkipWithError("a message did not parse");
            break;
        }
    }
}

void FlatBuild(benchmark::State& state, const Session& session, AllocationCount allocations) {
    // One builder serves all rounds and keeps its memory between frames, as a long-lived sender's
    // would. Growth beyond the initial 1024 bytes carries over to later rounds.
    Builder builder{1024};
    std::vector<std::uint8_t> out;
    // The finished stream has the same length in each round, so after this reservation the
    // resizing in BuildAll does not have to move the data.
    out.reserve(session.FlatStream.size());
    const Counters counters{state, session.FlatStream.size(), session.Builders.size(), allocations};
    for (auto _ : state) {
        FlatBuildRound(session, builder, out);
    }
}

void FlatVerifyRead(benchmark::State& state, const Session& session, AllocationCount allocations) {
    // Reads the stream that Prepare built, so no building is timed here. The byte count includes
    // the padding between buffers.
    const std::span<const std::uint8_t> stream{session.FlatStream};
    const Counters counters{state, stream.size(), session.Builders.size(), allocations};
    for (auto _ : state) {
        if (!FlatVerifyReadRound(stream)) {
            state.SkipWithError("a buffer did not verify");
            break;
        }
    }
}

} // namespace

// ---- Registration ------------------------------------------------------------------

void Register(const std::string& stream, const std::vector<PacketPtr>& packets,
              AllocationCount allocations, Rows rows) {
    // Kept for the process: the rows run after registration.
    const auto session = std::make_shared<const Session>(Prepare(packets));
    // This helper captures by reference and is used only within this function. The inner lambda
    // outlives it inside the library, so it captures by value; its copy of the shared pointer
    // keeps the session alive.
    const auto add = [&](const std::string& name,
                         void (*run)(benchmark::State&, const Session&, AllocationCount)) {
        // The stream's name goes last: "Protobuf/Encode" with the stream "lobby" becomes
        // "Protobuf/Encode/lobby". The joined string is a temporary that lasts until the end of
        // this statement.
        benchmark::RegisterBenchmark((name + "/" + stream).c_str(), [session, run, allocations](
                                                                        benchmark::State& state) {
            run(state, *session, allocations);
        })->Unit(benchmark::kMicrosecond);
    };
    add("Protobuf/Encode", &ProtobufEncode);
    add("Protobuf/Decode", &ProtobufDecode);
    // Registered by hand because the stream's name stands in the middle here, as in
    // "Protobuf/Decode/lobby/released-elsewhere", which the helper above cannot produce.
    benchmark::RegisterBenchmark(("Protobuf/Decode/" + stream + "/released-elsewhere").c_str(),
                                 [session, allocations](benchmark::State& state) {
                                     ProtobufDecodeReleased(state, *session, allocations);
                                 })
        ->Unit(benchmark::kMicrosecond);
    // Ends with the three rows registered so far, which leaves out the arena row as well as
    // FlatBuffers. Prepare has already run both conversions by now, so even this shorter set needs
    // packets that both of them support.
    if (rows == Rows::Protobuf) {
        return;
    }
    add("Protobuf/DecodeArena", &ProtobufDecodeArena);
    add("FlatBuffers/Build", &FlatBuild);
    add("FlatBuffers/VerifyRead", &FlatVerifyRead);
}

} // namespace CodecPeers

#pragma once

#include "protocol/filters/DateFilter.h"
#include "protocol/objects/Event.h"
#include "protocol/packets/CreateEventPacket.h"
#include "support/DateTime.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace DevServer {

// What the server accepts as an event and which events a filter selects.
class EventRules {
public:
    // A play area is walked: larger values are typing mistakes or attempts to
    // break the arithmetic of positions. Flags are reached by hand, so their
    // heights are the playable ones of the event.
    static constexpr float MAX_AREA_METRES = 1000.0F;

    // nullopt for an event that can be played, otherwise the reason (for the
    // reply's text and the log). Runs need at least one target and some time,
    // groups some time too, and the area
    // must be a real rectangle of sane size with its heights in order and in reach.
    static std::optional<std::string>
    FindProblem(const NorvanePacketLibrary::Packets::Objects::Event& event);

    // Whether the packet's signature is the one `password` gives for its event.
    // The two texts are compared in constant time, so a wrong signature tells
    // nothing about how close it came. An absent or empty password matches
    // nothing.
    static bool HasValidSignature(const NorvanePacketLibrary::Packets::CreateEventPacket& packet,
                                  const std::optional<std::string>& password);

    // The events that match any of the filters, each once: current ones first,
    // then by start time (then identifier). `events` must be sorted by start
    // time. Current: started and not yet ended. Next: the earliest that has not
    // started. Future: every one not started. History: every ended one.
    // Previous: the one that ended last. All: every one. Unknown filter values
    // select nothing.
    static std::vector<NorvanePacketLibrary::Packets::Objects::Event>
    Select(const std::vector<NorvanePacketLibrary::Packets::Objects::Event>& events,
           std::span<const NorvanePacketLibrary::Packets::Filters::DateFilter> filters,
           Support::DateTime now);

    static bool IsCurrent(const NorvanePacketLibrary::Packets::Objects::Event& event,
                          Support::DateTime now);
};

} // namespace DevServer

/*
 * Answers event lookups from a copy of the store's list that is loaded on first use. Find and
 * FindIdentical scan that copy through All, and Add drops it so that the next lookup reads the
 * store again.
 */
#include "devserver/EventCache.h"

#include <algorithm>
#include <tuple>

namespace DevServer {

using NorvanePacketLibrary::Packets::Objects::Event;

namespace {

// As the store keeps them: times in whole milliseconds.
auto Fields(const Event& event) {
    // EventId is left out on purpose. A missing name equals an empty one, and a missing area
    // equals one of 0 by 0.
    return std::tuple{event.Name.value_or(std::string{}),
                      event.GroupTargetCount,
                      event.GroupTimeLimit,
                      event.RunTargetLimit,
                      event.RunTimeLimit,
                      event.AreaSize ? event.AreaSize->X : 0.0F,
                      event.AreaSize ? event.AreaSize->Y : 0.0F,
                      event.MinTargetHeight,
                      event.MaxTargetHeight,
                      event.StartTime.ToUnixMilliseconds(),
                      event.EndTime.ToUnixMilliseconds()};
}

} // namespace

const std::vector<Event>& EventCache::All() {
    // If the store throws, `events` stays unset and the next call tries again. The returned
    // reference holds only until the next Add.
    if (!events) {
        events = store.Events();
    }
    return *events;
}

std::optional<Event> EventCache::Find(std::int32_t eventId) {
    const auto& all = All();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [eventId](const Event& e) { return e.EventId == eventId; });
    if (found == all.end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<std::int32_t> EventCache::FindIdentical(const Event& event) {
    const auto fields = Fields(event);
    for (const Event& stored : All()) {
        if (Fields(stored) == fields) {
            return stored.EventId;
        }
    }
    return std::nullopt;
}

std::int32_t EventCache::Add(const Event& event) {
    const std::int32_t eventId = store.AddEvent(event);
    // Reached only when the store accepted the event; a failed add leaves the cached list in
    // place.
    events.reset();
    return eventId;
}

} // namespace DevServer

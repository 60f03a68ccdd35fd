#pragma once

#include "devserver/EventStore.h"
#include "protocol/objects/Event.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace DevServer {

// The store's events, read once and again only after this server added one:
// lobby requests then cost no query, and a database that another program
// holds locked cannot stall them. Events are added through this cache only
// while the server runs. Not thread-safe: the I/O thread uses it.
class EventCache {
public:
    explicit EventCache(EventStore& store)
        : store{store} {}

    // Sorted by start time, then identifier. Fails with StoreError.
    const std::vector<NorvanePacketLibrary::Packets::Objects::Event>& All();
    std::optional<NorvanePacketLibrary::Packets::Objects::Event> Find(std::int32_t eventId);
    // An event stored before with every field the same as `event`'s but the
    // identifier, if there is one.
    std::optional<std::int32_t>
    FindIdentical(const NorvanePacketLibrary::Packets::Objects::Event& event);
    std::int32_t Add(const NorvanePacketLibrary::Packets::Objects::Event& event);

private:
    EventStore& store;
    std::optional<std::vector<NorvanePacketLibrary::Packets::Objects::Event>> events;
};

} // namespace DevServer

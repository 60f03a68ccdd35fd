#include "devserver/EventRules.h"

#include "protocol/io/Errors.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>

namespace DevServer {

using NorvanePacketLibrary::Packets::CreateEventPacket;
using NorvanePacketLibrary::Packets::Filters::DateFilter;
using NorvanePacketLibrary::Packets::Objects::Event;

namespace {

// The shortest text that reads back as `value`, with the unit: "0.5 m".
std::string Metres(float value) {
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return std::string(text.data(), end) + " m";
}

} // namespace

std::optional<std::string> EventRules::FindProblem(const Event& event) {
    if (!event.Name || event.Name->empty()) {
        return "the event has no name";
    }
    if (event.EndTime <= event.StartTime) {
        return "the event ends before it starts";
    }
    if (!event.AreaSize || !std::isfinite(event.AreaSize->X) || !std::isfinite(event.AreaSize->Y) ||
        event.AreaSize->X <= 0.0F || event.AreaSize->Y <= 0.0F) {
        return "the play area has no positive width and length";
    }
    if (event.AreaSize->X > MAX_AREA_METRES || event.AreaSize->Y > MAX_AREA_METRES) {
        return "the play area is wider or longer than " +
               std::to_string(static_cast<int>(MAX_AREA_METRES)) + " m";
    }
    if (!std::isfinite(event.MinTargetHeight) || !std::isfinite(event.MaxTargetHeight)) {
        return "the target heights are not finite";
    }
    if (event.MinTargetHeight > event.MaxTargetHeight) {
        return "the target heights are reversed";
    }
    // Within these bounds the span, and every height between, is finite.
    if (event.MinTargetHeight < Event::LOWEST_PLAYABLE_HEIGHT ||
        event.MaxTargetHeight > Event::HIGHEST_PLAYABLE_HEIGHT) {
        return "the target heights lie outside " + Metres(Event::LOWEST_PLAYABLE_HEIGHT) + " to " +
               Metres(Event::HIGHEST_PLAYABLE_HEIGHT) + ", the heights a player can reach";
    }
    // Either would hand a runner a run without flags, which no client can finish.
    if (event.GroupTargetCount == 0 || event.RunTargetLimit == 0) {
        return "the event asks for no targets";
    }
    // A group without time ends at its first scan; a run without time ends
    // before its first flag, and the runner is never done.
    if (event.GroupTimeLimit == 0 || event.RunTimeLimit == 0) {
        return "the event gives its groups or runs no time";
    }
    return std::nullopt;
}

bool EventRules::HasValidSignature(const CreateEventPacket& packet,
                                   const std::optional<std::string>& password) {
    if (!password || password->empty() || !packet.Event || !packet.Signature) {
        return false;
    }
    std::string expected;
    try {
        expected = packet.GenerateSignature(password);
    } catch (const NorvanePacketLibrary::IO::ProtocolError&) {
        return false; // an event that has no text form (no area) cannot be signed
    }
    const std::string& given = *packet.Signature;
    // The length of a Base64 HMAC-SHA1 is public (28), so only the content is
    // compared in constant time.
    return given.size() == expected.size() &&
           CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

bool EventRules::IsCurrent(const Event& event, Support::DateTime now) {
    return event.StartTime <= now && now < event.EndTime;
}

std::vector<Event> EventRules::Select(const std::vector<Event>& events,
                                      std::span<const DateFilter> filters, Support::DateTime now) {
    std::set<std::size_t> chosen;
    for (const DateFilter filter : filters) {
        std::optional<std::size_t> single;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const Event& event = events[i];
            const bool hasStarted = event.StartTime <= now;
            const bool hasEnded = event.EndTime <= now;
            switch (filter) {
            case DateFilter::Current:
                if (IsCurrent(event, now)) {
                    chosen.insert(i);
                }
                break;
            case DateFilter::Future:
                if (!hasStarted) {
                    chosen.insert(i);
                }
                break;
            case DateFilter::History:
                if (hasEnded) {
                    chosen.insert(i);
                }
                break;
            case DateFilter::All:
                chosen.insert(i);
                break;
            case DateFilter::Next:
                // Sorted by start time, so the first one not started is the earliest.
                if (!hasStarted && !single) {
                    single = i;
                }
                break;
            case DateFilter::Previous:
                if (hasEnded && (!single || events[*single].EndTime <= event.EndTime)) {
                    single = i;
                }
                break;
            }
        }
        if (single) {
            chosen.insert(*single);
        }
    }

    std::vector<Event> selected;
    for (const std::size_t i : chosen) {
        selected.push_back(events[i]);
    }
    // Stable, so equal start times keep the store's order by identifier.
    std::stable_sort(selected.begin(), selected.end(), [now](const Event& a, const Event& b) {
        return IsCurrent(a, now) && !IsCurrent(b, now);
    });
    return selected;
}

} // namespace DevServer

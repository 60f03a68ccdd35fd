/*
 * Checks the stateless rules for events: which of them a set of date filters selects, when one is
 * current, which settings make one unplayable, and when a signed packet is accepted. Most of the
 * tests are tables of cases, each giving an input and the expected answer, run through one loop.
 * Times are offsets from StartTime(), so nothing depends on the real clock. The tests share no
 * state, and each builds its own events with MakeEvent.
 */
#include "TestSupport.h"
#include "devserver/EventRules.h"
#include "protocol/packets/CreateEventPacket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace DevServerTests {
namespace {

using DevServer::EventRules;
using NorvanePacketLibrary::Packets::CreateEventPacket;
using NorvanePacketLibrary::Packets::Filters::DateFilter;
using NorvanePacketLibrary::Packets::Objects::Event;

// Keeps the order of the events, so comparing the result checks the sequence as well as the
// selection. The name is dereferenced unchecked, so every event passed in must have one.
std::vector<std::string> Names(const std::vector<Event>& events) {
    std::vector<std::string> names;
    for (const Event& event : events) {
        names.push_back(*event.Name);
    }
    return names;
}

TEST(EventRulesTest, FiltersSelectByTheirNamesCurrentFirst) {
    // Sorted by start time, as the store gives them.
    const std::vector<Event> events{
        MakeEvent("Old", -5, -4),    MakeEvent("Recent", -3, -1), MakeEvent("Long", -2, 8),
        MakeEvent("Now", -0.5, 0.5), MakeEvent("Soon", 1, 2),     MakeEvent("Later", 3, 4),
    };
    const Support::DateTime now = StartTime();
    struct Case {
        std::vector<DateFilter> Filters;
        std::vector<std::string> Expected;
    };
    // Current events lead whatever the order of the filters, and the rest keep the order of the
    // input. With All, Long (-2 to 8) and Now (-0.5 to 0.5) therefore come before Old. Previous
    // picks only Recent, which ended last, and Next only Soon, while Future takes all that are
    // still to start. Overlapping filters give an event once, and an empty list or an unknown
    // value selects nothing.
    const std::vector<Case> cases{
        {{DateFilter::Current, DateFilter::Next}, {"Long", "Now", "Soon"}},
        {{DateFilter::Next, DateFilter::Current}, {"Long", "Now", "Soon"}},
        {{DateFilter::Current, DateFilter::History}, {"Long", "Now", "Old", "Recent"}},
        {{DateFilter::Future}, {"Soon", "Later"}},
        {{DateFilter::History}, {"Old", "Recent"}},
        {{DateFilter::Previous}, {"Recent"}},
        {{DateFilter::Next}, {"Soon"}},
        {{DateFilter::All}, {"Long", "Now", "Old", "Recent", "Soon", "Later"}},
        {{DateFilter::Next, DateFilter::Future}, {"Soon", "Later"}},
        {{}, {}},
        {{static_cast<DateFilter>(99)}, {}},
    };
    for (const Case& c : cases) {
        // An empty filter list has no first element to print, so the message shows -1 for it.
        EXPECT_EQ(Names(EventRules::Select(events, c.Filters, now)), c.Expected)
            << "with " << c.Filters.size() << " filters, first "
            << (c.Filters.empty() ? -1 : static_cast<int>(c.Filters[0]));
    }
}

// The interval is half open: the start belongs to the event and the end does not, so of two events
// back to back only one is current at the moment they meet.
TEST(EventRulesTest, AnEventIsCurrentFromItsStartUntilItsEnd) {
    const Event event = MakeEvent("Now", 0, 1);
    EXPECT_TRUE(EventRules::IsCurrent(event, event.StartTime));
    EXPECT_FALSE(EventRules::IsCurrent(event, event.EndTime));
    EXPECT_FALSE(EventRules::IsCurrent(event, event.StartTime - Support::TimeSpan{1}));
}

TEST(EventRulesTest, EventsThatCannotBePlayedAreFound) {
    struct Case {
        const char* Name;
        // Changes a sound event in place. Each entry should spoil one thing only, because the loop
        // below checks that some problem is found, not which one.
        std::function<void(Event&)> Change;
    };
    const std::vector<Case> cases{
        {"empty name", [](Event& e) { e.Name = ""; }},
        {"absent name", [](Event& e) { e.Name.reset(); }},
        {"end before start", [](Event& e) { std::swap(e.StartTime, e.EndTime); }},
        {"no duration", [](Event& e) { e.EndTime = e.StartTime; }},
        {"zero width", [](Event& e) { e.AreaSize->X = 0.0F; }},
        {"negative length", [](Event& e) { e.AreaSize->Y = -2.0F; }},
        {"NaN width", [](Event& e) { e.AreaSize->X = std::nanf(""); }},
        {"absent area", [](Event& e) { e.AreaSize.reset(); }},
        {"heights reversed", [](Event& e) { std::swap(e.MinTargetHeight, e.MaxTargetHeight); }},
        {"infinite height", [](Event& e) { e.MaxTargetHeight = INFINITY; }},
        // Finite, but the span of heights is +inf: flags no one could reach.
        {"height span overflows",
         [](Event& e) {
             // The largest float is about 3.4e38, and 3e38 - (-3e38) would be 6e38. Each height is
             // finite and the two are in order, so checks of finiteness and order alone would let
             // them through.
             e.MinTargetHeight = -3e38F;
             e.MaxTargetHeight = 3e38F;
         }},
        {"heights out of reach", [](Event& e) { e.MaxTargetHeight = 1000.0F; }},
        {"flags below the lowest playable height",
         [](Event& e) { e.MinTargetHeight = Event::LOWEST_PLAYABLE_HEIGHT - 0.01F; }},
        {"flags above the highest playable height",
         [](Event& e) { e.MaxTargetHeight = Event::HIGHEST_PLAYABLE_HEIGHT + 0.01F; }},
        {"area of more than a kilometre", [](Event& e) { e.AreaSize->X = 1001.0F; }},
        {"area of 3e38 m", [](Event& e) { e.AreaSize->Y = 3e38F; }},
        {"no group targets", [](Event& e) { e.GroupTargetCount = 0; }},
        {"no run targets", [](Event& e) { e.RunTargetLimit = 0; }},
        {"no group time", [](Event& e) { e.GroupTimeLimit = 0; }},
        {"no run time", [](Event& e) { e.RunTimeLimit = 0; }},
    };
    // The unchanged event must have no problem, or every case below would pass whatever its change
    // did.
    EXPECT_EQ(EventRules::FindProblem(MakeEvent("Fine", 0, 1)), std::nullopt);
    // Both limits are themselves playable. Together with the cases 0.01 beyond them, this pins
    // each comparison from both sides.
    Event atTheEdgesOfReach = MakeEvent("Fine", 0, 1);
    atTheEdgesOfReach.MinTargetHeight = Event::LOWEST_PLAYABLE_HEIGHT;
    atTheEdgesOfReach.MaxTargetHeight = Event::HIGHEST_PLAYABLE_HEIGHT;
    EXPECT_EQ(EventRules::FindProblem(atTheEdgesOfReach), std::nullopt);
    for (const Case& c : cases) {
        // A fresh event for each case, so that one change cannot hide whether the next is noticed.
        Event event = MakeEvent("Fine", 0, 1);
        c.Change(event);
        EXPECT_NE(EventRules::FindProblem(event), std::nullopt) << c.Name;
    }
}

TEST(EventRulesTest, OnlyTheSignatureOfTheRightPasswordForThisEventPasses) {
    CreateEventPacket packet{std::make_shared<Event>(MakeEvent("Signed", 0, 1))};
    packet.Signature = packet.GenerateSignature(std::string{"organiser secret"});
    EXPECT_TRUE(EventRules::HasValidSignature(packet, std::string{"organiser secret"}));
    // Differs from the right password only in the case of its last letter.
    EXPECT_FALSE(EventRules::HasValidSignature(packet, std::string{"organiser secreT"}));
    EXPECT_FALSE(EventRules::HasValidSignature(packet, std::nullopt));
    EXPECT_FALSE(EventRules::HasValidSignature(packet, std::string{}));

    CreateEventPacket changed = packet; // same signature, one field changed
    // Copying the packet copies only the pointer to the event. Without an event of its own, the
    // change below would reach packet too, and the truncated copy made from it would fail for the
    // wrong reason.
    changed.Event = std::make_shared<Event>(*packet.Event);
    // MakeEvent gives 6 targets, so 7 is a real change to what was signed.
    changed.Event->GroupTargetCount = 7;
    EXPECT_FALSE(EventRules::HasValidSignature(changed, std::string{"organiser secret"}));

    CreateEventPacket truncated = packet;
    // The event and password still match here, so only the shortened signature can cause the
    // refusal: a correct beginning is not enough.
    truncated.Signature = packet.Signature->substr(0, 27);
    EXPECT_FALSE(EventRules::HasValidSignature(truncated, std::string{"organiser secret"}));
    truncated.Signature.reset();
    EXPECT_FALSE(EventRules::HasValidSignature(truncated, std::string{"organiser secret"}));
}

} // namespace
} // namespace DevServerTests

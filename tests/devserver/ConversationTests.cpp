// Whole protocol conversations with a real server on a loopback port.

#include "TestSupport.h"
#include "devserver/Lobby.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/CreateEventPacket.h"
#include "protocol/packets/CreateGroupPacket.h"
#include "protocol/packets/EventDurationRequestPacket.h"
#include "protocol/packets/EventDurationResponsePacket.h"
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
#include "protocol/packets/UpdateGroupSizePacket.h"
#include "protocol/packets/VersionPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

namespace DevServerTests {
namespace {

using namespace NorvanePacketLibrary::Packets;
using Filters::DateFilter;
using FailMessage = ServerFailMessagePacket::FailMessage;

// The options of the servers here and the signing of good events both use this constant. One test
// also looks for it in the whole server log, so it must stay a text that no ordinary log line
// contains.
const std::string PASSWORD = "organiser secret";

// The starting point for each server in these tests. A test that needs other settings changes its
// own copy before it constructs the `RunningServer`.
DevServer::ServerOptions TestOptions() {
    DevServer::ServerOptions options;
    options.Game.MinVersion = Objects::SystemVersion{1, 2, 3, -1};
    options.Game.EventPassword = PASSWORD;
    options.Game.Seed = 42;
    return options;
}

// Turns a missing packet, or one of another type, into the value -1 instead of dereferencing null.
// A comparison with the expected message then fails as a normal expectation, as long as no test
// expects a message with that value.
FailMessage FailOf(const std::shared_ptr<BasePacket>& packet) {
    const auto fail = std::dynamic_pointer_cast<ServerFailMessagePacket>(packet);
    return fail ? fail->Message : static_cast<FailMessage>(-1);
}

// A server with the current event "Now" (and a few others) in its store;
// every conversation with the connections on the game's thread and spread
// over three I/O threads of their own.
class ConversationTest : public ::testing::TestWithParam<std::size_t> {
protected:
    // Fills the store but leaves `Start` to the test, so that a test can first add stored group
    // results. Of the four events only "Now" begins before and ends after the present; groups can
    // be created for that one alone.
    void SetUp() override {
        server.Store.AddEvent(MakeEvent("Yesterday", -26, -24));
        currentEventId = server.Store.AddEvent(MakeEvent("Now", -1, 1));
        nextEventId = server.Store.AddEvent(MakeEvent("Soon", 2, 3));
        server.Store.AddEvent(MakeEvent("Much later", 5, 6));
    }

    // A verified client that created the group `name` for the current event.
    std::unique_ptr<TestClient> Create(const std::string& name,
                                       std::shared_ptr<GroupInformationPacket>& info) {
        // The creator is called "Ann" in each group made this way. `info` is null if the answer
        // was not the group information, so callers assert it before they read the key or the
        // identifier.
        auto client = server.ConnectVerified();
        client->Send(CreateGroupPacket{name, "Ann", currentEventId});
        info = client->Expect<GroupInformationPacket>();
        return client;
    }

    // A verified client alone in a group, ready, and the start of its run.
    std::unique_ptr<TestClient> StartSoloRun(std::shared_ptr<GroupInformationPacket>& info,
                                             std::shared_ptr<RunStartPacket>& start) {
        // The group has one member, so its Ready is enough to begin the run. If the creation
        // failed, `start` is left as it was; a caller that passed a null pointer needs to assert
        // only `start`.
        auto client = Create("Solo", info);
        if (info != nullptr) {
            client->Send(PlayerStatePacket{PlayerState::Ready});
            // `WaitFor` passes over the echo of the Ready state, which arrives before the run
            // start. `Expect` would take that echo as the next packet and give null.
            start = client->WaitFor<RunStartPacket>();
        }
        return client;
    }

    // Called from the initialiser of `server`, before the members below it exist, so it may use
    // nothing of the fixture but the test parameter. The options are taken by value, which leaves
    // the caller's own untouched.
    DevServer::ServerOptions Threaded(DevServer::ServerOptions options) const {
        options.IoThreads = GetParam();
        return options;
    }

    // A first join by key and name on a verified connection. Tests that take a kept place back
    // send the request themselves, with an identifier and from a connection that gave no version.
    std::unique_ptr<TestClient> Join(const std::string& key, const std::string& player,
                                     std::shared_ptr<GroupInformationPacket>& info) {
        auto client = server.ConnectVerified();
        client->Send(JoinGroupRequestPacket{key, player});
        info = client->Expect<GroupInformationPacket>();
        return client;
    }

    // Constructed for each test with the thread count of its parameter. It serves nobody until the
    // test calls `Start`.
    RunningServer server{Threaded(TestOptions())};
    // Both identifiers come from the store in `SetUp`; requests must use them rather than assume
    // how the store numbers its events.
    std::int32_t currentEventId{0};
    std::int32_t nextEventId{0};
};

TEST_P(ConversationTest, VersionsBelowTheMinimumAreOutOfDate) {
    server.Start();
    struct Case {
        const char* Text;
        bool IsAccepted;
    };
    // The minimum is 1.2.3 (revision missing).
    const std::vector<Case> cases{{"1.2.3", true},    {"1.2.3.0", true}, {"1.2.4", true},
                                  {"1.3", true},      {"2.0", true},     {"1.2", false},
                                  {"1.2.2.9", false}, {"0.9.9.9", false}};
    for (const Case& c : cases) {
        // A new connection for each case, because an accepted version would leave the connection
        // verified for the next one and a refused case ends with the connection closed.
        auto client = server.Connect();
        // The result of `Parse` is dereferenced unchecked, so each text in the table has to be a
        // well-formed version.
        client->Send(VersionPacket{
            std::make_shared<Objects::Version>(*Objects::SystemVersion::Parse(c.Text))});
        // Read once and then cast to the expected kind, because reading takes the packet off the
        // connection.
        const auto answer = client->Next();
        if (c.IsAccepted) {
            EXPECT_NE(std::dynamic_pointer_cast<ServerSuccessMessagePacket>(answer), nullptr)
                << c.Text;
        } else {
            EXPECT_EQ(FailOf(answer), FailMessage::VersionOutOfDate) << c.Text;
            // Still unverified: a request now closes the connection.
            client->Send(EventDurationRequestPacket{DateFilter::All});
            EXPECT_TRUE(client->IsClosedByServer()) << c.Text;
        }
    }
}

// Sends several filter lists over one connection and compares names including their order. The
// order is not that of insertion: "Yesterday" was stored first but comes after "Now" when the
// filters are Current and History.
TEST_P(ConversationTest, TheLobbyGetsTheEventsOfItsFilters) {
    server.Start();
    auto client = server.ConnectVerified();
    struct Case {
        std::vector<DateFilter> Filters;
        std::vector<std::string> Names;
    };
    // Future gives both coming events, the sooner one first, while Next gives "Soon" alone. An
    // empty filter list is a valid request that gets an empty response, not a refusal.
    const std::vector<Case> cases{
        {{DateFilter::Current, DateFilter::Next}, {"Now", "Soon"}},
        {{DateFilter::Current, DateFilter::History}, {"Now", "Yesterday"}},
        {{DateFilter::Future}, {"Soon", "Much later"}},
        {{}, {}}};
    for (const Case& c : cases) {
        client->Send(EventDurationRequestPacket{c.Filters});
        const auto response = client->Expect<EventDurationResponsePacket>();
        // A fatal assertion, because the lines below dereference the packet. The same pattern is
        // used throughout: ASSERT where later lines depend on the value, EXPECT where the test can
        // go on.
        ASSERT_NE(response, nullptr);
        std::vector<std::string> names;
        for (const auto& duration : *response->EventDurations) {
            names.push_back(*duration->Name);
        }
        EXPECT_EQ(names, c.Names);
    }

    client->Send(EventDurationRequestPacket{DateFilter::Next});
    const auto next = client->Expect<EventDurationResponsePacket>();
    ASSERT_NE(next, nullptr);
    // "Much later" also lies ahead, so a size of 1 shows that Next stops at the nearest event.
    ASSERT_EQ(next->EventDurations->size(), 1U);
    const EventDurationPacket& soon = *next->EventDurations->front();
    EXPECT_EQ(soon.EventId, nextEventId);
    // Builds the event again with the offsets used in `SetUp` to get its times. If "Soon" is moved
    // there, the numbers here must follow.
    EXPECT_EQ(soon.StartTime, MakeEvent("", 2, 3).StartTime);
    EXPECT_EQ(soon.EndTime, MakeEvent("", 2, 3).EndTime);
}

// Follows one group from its creation to its fourth member, with refused requests from an outsider
// in between. The refusals must leave the group unchanged, or the counts at the end would be
// wrong.
TEST_P(ConversationTest, GroupsAreCreatedAndJoinedByKeyUpToFourMembers) {
    server.Start();
    std::shared_ptr<GroupInformationPacket> annInfo;
    auto ann = Create("Runners", annInfo);
    ASSERT_NE(annInfo, nullptr);
    // Kept as the server spelled it, because the later joins use it and Bob's answer is compared
    // with it.
    const std::string key = *annInfo->GroupKey;
    ASSERT_EQ(key.size(), 6U);
    for (const char c : key) {
        EXPECT_NE(DevServer::Lobby::KEY_ALPHABET.find(c), std::string_view::npos) << key;
    }
    EXPECT_EQ(annInfo->DisplayName, "Runners");
    EXPECT_EQ(annInfo->PlayerData->size(), 1U);

    // The key as a player might type it: with the copied "#", in lower case.
    std::string typed = "#" + key;
    // The "#" has no lower case and stays as it is. The server therefore has to drop the sign and
    // ignore case before it looks up the key.
    std::transform(typed.begin(), typed.end(), typed.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    std::shared_ptr<GroupInformationPacket> bobInfo;
    auto bob = Join(typed, "Bob", bobInfo);
    ASSERT_NE(bobInfo, nullptr);
    // The answer carries the server's own spelling of the key, not the text Bob typed.
    EXPECT_EQ(bobInfo->GroupKey, key);
    EXPECT_EQ(bobInfo->PlayerData->size(), 2U);
    EXPECT_NE(bobInfo->LocalPlayerIdentifier, annInfo->LocalPlayerIdentifier);
    // Ann is told of the new member without asking. Reading the packet here also checks that it
    // names the same identifier that Bob was given.
    const auto joined = ann->Expect<UpdateGroupSizePacket>();
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->Name, "Bob");
    EXPECT_EQ(joined->Identifier, bobInfo->LocalPlayerIdentifier);
    EXPECT_EQ(joined->StartIndex, 2);

    // One connection makes all the refused requests. That works because a refusal of this kind
    // neither closes the connection nor takes away its verification, and each request gets a
    // single answer.
    auto stranger = server.ConnectVerified();
    stranger->Send(JoinGroupRequestPacket{"ZZZZZZ", "Eve"});
    EXPECT_EQ(FailOf(stranger->Next()), FailMessage::InvalidKey);
    // The key lookup and the name check give different messages: an unknown key is InvalidKey, a
    // name in use for the same event is DuplicateGroupName.
    stranger->Send(CreateGroupPacket{"Runners", "Eve", currentEventId});
    EXPECT_EQ(FailOf(stranger->Next()), FailMessage::DuplicateGroupName);
    // "Soon" exists but has not begun, and 999 is no identifier of a stored event. Both give the
    // same InvalidRequest.
    stranger->Send(CreateGroupPacket{"Early birds", "Eve", nextEventId});
    EXPECT_EQ(FailOf(stranger->Next()), FailMessage::InvalidRequest);
    stranger->Send(CreateGroupPacket{"Ghosts", "Eve", 999});
    EXPECT_EQ(FailOf(stranger->Next()), FailMessage::InvalidRequest);
    // Names stay short enough for the results and high scores to fit one frame.
    stranger->Send(CreateGroupPacket{std::string(101, 'G'), "Eve", currentEventId});
    EXPECT_EQ(FailOf(stranger->Next()), FailMessage::InvalidRequest);
    // The group has two members at this point, so the 101-byte player name is what gets refused,
    // not a lack of room.
    stranger->Send(JoinGroupRequestPacket{key, std::string(101, 'E')});
    EXPECT_EQ(FailOf(stranger->Next()), FailMessage::InvalidRequest);

    std::shared_ptr<GroupInformationPacket> info;
    auto cleo = Join(key, "Cleo", info);
    // Overwrites the information from Cleo's join, so the four members counted below are those in
    // Dan's answer.
    auto dan = Join(key, "Dan", info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->PlayerData->size(), 4U);
    // The same request would have found room before Cleo and Dan came. With four members the
    // answer is GroupIsFull rather than a fault in the request.
    stranger->Send(JoinGroupRequestPacket{key, "Eve"});
    EXPECT_EQ(FailOf(stranger->Next()), FailMessage::GroupIsFull);
}

// A high-score list never shows two groups of one event that look the
// same: names are compared trimmed, in compatibility forms and case folded,
// and control characters are refused.
TEST_P(ConversationTest, LookAlikeGroupNamesOfOneEventAreDuplicates) {
    server.Start();
    std::shared_ptr<GroupInformationPacket> info;
    // "G3" and "C3" are different names and may exist side by side. The second is there for the
    // Cyrillic case at the end, which needs a Latin "C3" to resemble.
    auto first = Create("G3", info);
    ASSERT_NE(info, nullptr);
    // Two spaces in front and an ideographic space behind: trimming has to know more than the
    // ASCII space.
    auto second = Create("  C3\u3000", info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->DisplayName, "C3"); // shown as compared

    struct Case {
        std::string Name;
        FailMessage Expected;
    };
    // Spaces at the ends, letter case, full-width forms and the zero-width space all lead back to
    // "g3" and count as duplicates. NUL, tab and escape are refused outright instead of being
    // removed, and so is a name with nothing left after trimming. The NUL case passes its length
    // of 3, since a plain literal would end at the NUL.
    const std::vector<Case> cases{
        {"G3 ", FailMessage::DuplicateGroupName},
        {" G3", FailMessage::DuplicateGroupName},
        {"g3", FailMessage::DuplicateGroupName},
        {"\uFF27\uFF13", FailMessage::DuplicateGroupName},     // full-width
        {"G\u200B3", FailMessage::DuplicateGroupName},         // a zero-width space inside
        {std::string{"G3\0", 3}, FailMessage::InvalidRequest}, // NUL
        {"G\t3", FailMessage::InvalidRequest},
        {"G3\x1B[2J", FailMessage::InvalidRequest},
        {" \u3000 ", FailMessage::InvalidRequest}, // nothing but spaces
    };
    auto stranger = server.ConnectVerified();
    for (const Case& c : cases) {
        // None of these creations succeeds, so the connection stays without a group and can go on
        // to the next name.
        stranger->Send(CreateGroupPacket{c.Name, "Eve", currentEventId});
        EXPECT_EQ(FailOf(stranger->Next()), c.Expected) << DevServer::Quoted(c.Name);
    }
    // Cyrillic "С" only looks like Latin "C": no normalisation merges the two.
    stranger->Send(CreateGroupPacket{"\u0421"
                                     "3",
                                     "Eve", currentEventId});
    // The one creation by this client that goes through, so it has to come last: from here on the
    // client belongs to a group.
    EXPECT_NE(stranger->Expect<GroupInformationPacket>(), nullptr);
}

// A finished group's name stays taken for its event, also once the group
// has closed and only its result is left, and for results stored by an
// older server with the spaces still around the name.
TEST_P(ConversationTest, TheNamesOfFinishedGroupsStayTakenForTheirEvent) {
    // Stored with the spaces still around the name, so the comparison has to normalise stored
    // names as well as requested ones. "OLD TEAM" below must match it.
    server.Store.AddGroupResult({currentEventId, " Old team ", 90.0F, 6, true, StartTime()});
    // The same kind of result, but for another event. It must not block the name for the current
    // one.
    server.Store.AddGroupResult({nextEventId, "Elsewhere", 90.0F, 6, true, StartTime()});
    server.Start();
    std::shared_ptr<GroupInformationPacket> info;
    std::shared_ptr<RunStartPacket> start;
    auto solo = StartSoloRun(info, start);
    ASSERT_NE(start, nullptr);
    // The game has six targets. A first run with 4 removed leaves 2, so the same member gets
    // another run start; the second run brings the sum to 4 + 2 = 6 and finishes the group.
    solo->Send(RunFinishPacket{10.0F, 4});
    ASSERT_NE(solo->WaitFor<RunStartPacket>(), nullptr);
    solo->Send(RunFinishPacket{10.0F, 2});
    ASSERT_NE(solo->WaitFor<GroupFinishedPacket>(), nullptr);
    // Its only member leaves: the group closes before the next request.
    solo->Send(NotificationPacket{NotificationPacket::Notification::LeaveGroupAfterFinish});
    // The name as it was, the same name in full-width letters with a space behind it, and the old
    // stored name in capitals.
    for (const std::string name : {"Solo", "\uFF53\uFF4F\uFF4C\uFF4F ", "OLD TEAM"}) {
        solo->Send(CreateGroupPacket{name, "Ann", currentEventId});
        // `WaitFor` skips whatever else the connection still receives from the group it left.
        EXPECT_EQ(FailOf(solo->WaitFor<ServerFailMessagePacket>()), FailMessage::DuplicateGroupName)
            << DevServer::Quoted(name);
    }
    // The name is taken for the next event only, so it is free here; this also shows that a member
    // who left can create a new group.
    solo->Send(CreateGroupPacket{"Elsewhere", "Ann", currentEventId});
    const auto created = solo->WaitFor<GroupInformationPacket>();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->DisplayName, "Elsewhere");
}

// Replies that pile up while a write is under way go out together; every
// member still hears every change, once, in the order it was made.
TEST_P(ConversationTest, ABurstOfStateChangesReachesEveryMemberInOrder) {
    server.Start();
    std::shared_ptr<GroupInformationPacket> annInfo;
    auto ann = Create("Burst", annInfo);
    ASSERT_NE(annInfo, nullptr);
    std::shared_ptr<GroupInformationPacket> bobInfo;
    auto bob = Join(*annInfo->GroupKey, "Bob", bobInfo);
    ASSERT_NE(ann->Expect<UpdateGroupSizePacket>(), nullptr);

    constexpr int CHANGES = 600;
    // Neighbouring changes differ, so a swap of two or a missing one shows up. Ready is left out
    // on purpose: once both members were ready, a run would start and mix its packets in.
    const auto stateOf = [](int i) {
        return i % 2 == 0 ? PlayerState::Scanning : PlayerState::Idle;
    };
    // All frames are joined in one buffer, so frame boundaries need not fall together with the
    // server's reads and one read can hold many changes.
    std::vector<std::uint8_t> burst;
    for (int i = 0; i < CHANGES; ++i) {
        const auto frame = Frame(PlayerStatePacket{stateOf(i)});
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    ann->SendBytes(burst); // several reads' worth, sent at once

    // Ann's replies are read to the end before Bob's. Bob's wait unread meanwhile and must still
    // be complete and in order.
    for (TestClient* member : {ann.get(), bob.get()}) {
        for (int i = 0; i < CHANGES; ++i) {
            const auto echo = member->Expect<GroupMemberStatePacket>();
            ASSERT_NE(echo, nullptr) << "change " << i;
            EXPECT_EQ(echo->PlayerID, annInfo->LocalPlayerIdentifier);
            // Fatal, so that the first packet out of order ends the loop rather than causing
            // hundreds of failures after it.
            ASSERT_EQ(echo->State, stateOf(i)) << "change " << i;
        }
        // A short silence after the last change shows that nothing was sent twice.
        EXPECT_EQ(member->Next(100ms), nullptr);
    }
}

// Runs each `TEST_P` of the fixture twice, with one I/O thread and with three. A conversation must
// therefore not rely on timing between connections, only on packets it has read or log lines it
// has waited for.
INSTANTIATE_TEST_SUITE_P(IoThreads, ConversationTest, ::testing::Values(1, 3));

// A thousand players change states thousands of times a second: the log
// counts them per interval, and gives each only when asked to.
TEST(StateLogTest, StateChangesAreCountedPerIntervalUnlessEachIsAskedFor) {
    // Each setting gets its own server, clock and log, so lines of the first round cannot satisfy
    // or spoil the second.
    for (const bool isEachLogged : {false, true}) {
        DevServer::ServerOptions options = TestOptions();
        options.Game.IsEachStateLogged = isEachLogged;
        // With a short tick the server soon notices that the test clock was moved, which keeps the
        // real waiting time small.
        options.TickInterval = 20ms;
        RunningServer server{options};
        const std::int32_t eventId = server.Store.AddEvent(MakeEvent("Now", -1, 1));
        server.Start();
        auto ann = server.ConnectVerified();
        ann->Send(CreateGroupPacket{"Counted", "Ann", eventId});
        ASSERT_NE(ann->Expect<GroupInformationPacket>(), nullptr);
        // Two changes to Scanning and one to Idle, which gives the "Idle 1, Scanning 2, Ready 0"
        // expected below.
        for (const PlayerState state :
             {PlayerState::Scanning, PlayerState::Idle, PlayerState::Scanning}) {
            ann->Send(PlayerStatePacket{state});
            // Waiting for each echo makes sure that all three changes are counted before the clock
            // moves to the end of the interval.
            ASSERT_NE(ann->Expect<GroupMemberStatePacket>(), nullptr);
        }
        server.Clock.Advance(DevServer::Lobby::STATE_COUNT_INTERVAL);
        const std::string counts = "member states in the last 10 s: 3 changes (Idle 1, Scanning 2, "
                                   "Ready 0)";
        if (isEachLogged) {
            EXPECT_TRUE(server.WaitForLog("'Ann' is Scanning"));
            // 200 ms is ten ticks of 20 ms, enough for a count line to appear if the server were
            // going to write one.
            EXPECT_FALSE(server.WaitForLog("member states in the last", 200ms));
        } else {
            // The count line is awaited first, so the log examined below already covers the three
            // changes.
            EXPECT_TRUE(server.WaitForLog(counts));
            const auto lines = server.LogLines();
            EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find("'Ann' is") != std::string::npos;
            }));
        }
    }
}

// Two members go through states, runs, results and high scores, and both must get the same packets
// in the same order. `Expect` reads the very next packet, so an extra one at any step fails the
// test.
TEST_P(ConversationTest, TwoMembersPlayTheWholeGameToTheHighScores) {
    // 50 s and 500 s lie on either side of the 72.5 s the new group will reach, which tests the
    // sorting. "Gave up" has the shortest time, but it is marked as not finished and must not
    // appear in the list.
    server.Store.AddGroupResult({currentEventId, "Fast", 50.0F, 6, true, StartTime()});
    server.Store.AddGroupResult({currentEventId, "Slow", 500.0F, 6, true, StartTime()});
    server.Store.AddGroupResult({currentEventId, "Gave up", 10.0F, 1, false, StartTime()});
    server.Start();
    std::shared_ptr<GroupInformationPacket> annInfo;
    std::shared_ptr<GroupInformationPacket> bobInfo;
    auto ann = Create("Runners", annInfo);
    ASSERT_NE(annInfo, nullptr);
    auto bob = Join(*annInfo->GroupKey, "Bob", bobInfo);
    ASSERT_NE(bobInfo, nullptr);
    ASSERT_NE(ann->Expect<UpdateGroupSizePacket>(), nullptr);
    const std::uint16_t annId = annInfo->LocalPlayerIdentifier;
    const std::uint16_t bobId = bobInfo->LocalPlayerIdentifier;
    TestClient* both[] = {ann.get(), bob.get()};

    // Each change is echoed to both members, its sender included. An ASSERT in a lambda leaves
    // only the lambda, so the test itself goes on after such a failure.
    const auto expectState = [&](std::uint16_t id, PlayerState state) {
        for (TestClient* client : both) {
            const auto echo = client->Expect<GroupMemberStatePacket>();
            ASSERT_NE(echo, nullptr);
            EXPECT_EQ(echo->PlayerID, id);
            EXPECT_EQ(echo->State, state);
        }
    };
    ann->Send(PlayerStatePacket{PlayerState::Scanning});
    expectState(annId, PlayerState::Scanning);
    // Ann is ready but Bob is not, so no run may start yet; the next packets for both must be the
    // echoes, not a run start.
    ann->Send(PlayerStatePacket{PlayerState::Ready});
    expectState(annId, PlayerState::Ready);
    bob->Send(PlayerStatePacket{PlayerState::Ready});
    expectState(bobId, PlayerState::Ready);

    // Everyone is ready: Ann runs first, with the run limit and 4 of 6 targets.
    for (TestClient* client : both) {
        const auto start = client->Expect<RunStartPacket>();
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->PlayerID, annId);
        EXPECT_EQ(start->MaxCompletionTime, 60.0F);
        // Of the six targets the first runner gets four; what remains after the run goes to the
        // next one.
        EXPECT_EQ(start->Targets->size(), 4U);
    }
    // The refusal goes to Bob alone and leaves Ann's run open. Her next packet below is the end of
    // her own run.
    bob->Send(RunFinishPacket{10.0F, 4}); // not Bob's run
    EXPECT_EQ(FailOf(bob->Next()), FailMessage::InvalidRequest);
    ann->Send(RunFinishPacket{42.5F, 4});
    for (TestClient* client : both) {
        const auto finished = client->Expect<GroupMemberFinishedPacket>();
        ASSERT_NE(finished, nullptr);
        EXPECT_EQ(finished->PlayerID, annId);
        EXPECT_EQ(finished->RemovedTargets, 4);
        EXPECT_EQ(finished->Time, 42.5F);
        const auto start = client->Expect<RunStartPacket>();
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->PlayerID, bobId);
        // Six targets less the four that Ann removed.
        EXPECT_EQ(start->Targets->size(), 2U); // only what is missing
    }

    bob->Send(RunFinishPacket{30.0F, 2});
    for (TestClient* client : both) {
        ASSERT_NE(client->Expect<GroupMemberFinishedPacket>(), nullptr);
        const auto result = client->Expect<GroupFinishedPacket>();
        ASSERT_NE(result, nullptr);
        // 42.5 + 30.0 = 72.5. These values are exact in binary floating point, so they can be
        // compared for equality.
        EXPECT_EQ(result->TotalRunTime, 72.5F);
        EXPECT_EQ(result->RemovedTargets, 6);
        ASSERT_EQ(result->PlayerRunResults->size(), 2U);
        // The results are in the order of the runs, Ann before Bob.
        EXPECT_EQ((*result->PlayerRunResults)[0]->PlayerName, "Ann");
        EXPECT_EQ((*result->PlayerRunResults)[0]->TotalRunTime, 42.5F);
        // The four targets of the first run and the two of the second needed one run from each
        // member.
        EXPECT_EQ((*result->PlayerRunResults)[0]->RunCount, 1);
        EXPECT_EQ((*result->PlayerRunResults)[1]->FastestRunTime, 30.0F);
        // Copied into plain pairs so that one comparison covers names, times, order and length.
        // The group's own result must already be part of the list that it is sent.
        std::vector<std::pair<std::string, float>> scores;
        for (const auto& score : *result->GroupResultHighScores) {
            scores.emplace_back(*score->GroupName, score->TotalTimeSeconds);
        }
        const std::vector<std::pair<std::string, float>> expected{
            {"Fast", 50.0F}, {"Runners", 72.5F}, {"Slow", 500.0F}};
        EXPECT_EQ(scores, expected);
    }

    // Leaving for the lobby: the other member hears of it, and the finished
    // group starts nothing more.
    ann->Send(NotificationPacket{NotificationPacket::Notification::LeaveGroupAfterFinish});
    // The connection that left is still open; only its membership ended. Bob's next packet must be
    // this one, with no new run start before it.
    const auto left = bob->Expect<UpdateGroupSizePacket>();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->JoinOrLeft, UpdateGroupSizePacket::JoinOrLeftGroup::Left);
    EXPECT_EQ(left->Identifier, annId);
}

// Bob speaks once, loses his line and comes back by identifier. His place, state and identifier
// must survive, and Ann must not notice the gap.
TEST_P(ConversationTest, AMemberWhoseConnectionDroppedRejoinsWithoutAVersion) {
    server.Start();
    std::shared_ptr<GroupInformationPacket> annInfo;
    std::shared_ptr<GroupInformationPacket> bobInfo;
    auto ann = Create("Runners", annInfo);
    ASSERT_NE(annInfo, nullptr);
    const std::string key = *annInfo->GroupKey;
    auto bob = Join(key, "Bob", bobInfo);
    ASSERT_NE(bobInfo, nullptr);
    ASSERT_NE(ann->Expect<UpdateGroupSizePacket>(), nullptr);
    // By speaking, Bob shows that the join answer reached him. Ann's copy of the change proves
    // that the server handled it before the line is closed. As Ann is not ready, no run starts.
    bob->Send(PlayerStatePacket{PlayerState::Ready});
    ASSERT_NE(ann->Expect<GroupMemberStatePacket>(), nullptr);
    bob->Close();
    // The rejoin must come after the server has noticed the loss; otherwise this would be the case
    // of the next test, where the old line is still held.
    ASSERT_TRUE(server.WaitForLog("lost the connection"));

    // The client's reconnect sends only the rejoin, as the game does.
    auto again = server.Connect();
    // The identifier is what claims the kept place. It is accepted in place of a version, which
    // this connection never sent.
    again->Send(JoinGroupRequestPacket{key, "Bob", bobInfo->LocalPlayerIdentifier});
    const auto info = again->Expect<GroupInformationPacket>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->LocalPlayerIdentifier, bobInfo->LocalPlayerIdentifier);
    ASSERT_EQ(info->PlayerData->size(), 2U);
    // Bob is the second member, hence index 1. The Ready he sent on the lost line is still there.
    EXPECT_EQ((*info->PlayerData)[1]->State, PlayerState::Ready);

    // The place was kept, so Ann heard of no leave; Bob plays on.
    again->Send(PlayerStatePacket{PlayerState::Scanning});
    // Had the server announced a leave or a second join, Ann's next packet would be an
    // `UpdateGroupSizePacket` and this would be null.
    const auto echo = ann->Expect<GroupMemberStatePacket>();
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->PlayerID, bobInfo->LocalPlayerIdentifier);
    EXPECT_NE(again->Expect<GroupMemberStatePacket>(), nullptr);
}

// A phone that changed networks comes back before the server has noticed that
// its old line died: the rejoin takes the place and the old line is closed.
TEST_P(ConversationTest, ARejoinWhileTheOldLineIsStillHeldReplacesIt) {
    server.Start();
    std::shared_ptr<GroupInformationPacket> annInfo;
    std::shared_ptr<GroupInformationPacket> bobInfo;
    auto ann = Create("Runners", annInfo);
    ASSERT_NE(annInfo, nullptr);
    const std::string key = *annInfo->GroupKey;
    auto bob = Join(key, "Bob", bobInfo);
    ASSERT_NE(bobInfo, nullptr);
    ASSERT_NE(ann->Expect<UpdateGroupSizePacket>(), nullptr);

    auto again = server.Connect();
    again->Send(JoinGroupRequestPacket{key, "Bob", bobInfo->LocalPlayerIdentifier});
    const auto info = again->Expect<GroupInformationPacket>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->LocalPlayerIdentifier, bobInfo->LocalPlayerIdentifier);
    // The test never closes this connection, so its end can only come from the server.
    EXPECT_TRUE(bob->IsClosedByServer());
    EXPECT_TRUE(server.WaitForLog("rejoined on connection"));

    // Ann heard of no leave; the new line is Bob's, the old one's close is no loss.
    again->Send(PlayerStatePacket{PlayerState::Scanning});
    const auto echo = ann->Expect<GroupMemberStatePacket>();
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->PlayerID, bobInfo->LocalPlayerIdentifier);
    EXPECT_EQ(echo->State, PlayerState::Scanning);
    EXPECT_NE(again->Expect<GroupMemberStatePacket>(), nullptr);
    // Looked through at the end, after the old line has closed and the new one has been used.
    // Closing a replaced line must not count as the member's loss.
    for (const std::string& line : server.LogLines()) {
        EXPECT_EQ(line.find("lost the connection"), std::string::npos) << line;
    }
}

// Follows a runner that drops out 40 s into its run, and checks both what it is told on its return
// and which time the server then accepts.
TEST_P(ConversationTest, ARunnerWhoRejoinsDuringItsRunGetsItsRunStartAgain) {
    server.Start();
    std::shared_ptr<GroupInformationPacket> info;
    std::shared_ptr<RunStartPacket> start;
    auto ann = StartSoloRun(info, start);
    ASSERT_NE(start, nullptr);
    // The clock moves before the line closes, so the server has seen 40 s of the run at the moment
    // of the loss.
    server.Clock.Advance(std::chrono::seconds{40});
    ann->Close(); // the run start was the last frame it read
    ASSERT_TRUE(server.WaitForLog("lost the connection"));

    auto again = server.Connect();
    again->Send(JoinGroupRequestPacket{*info->GroupKey, "Ann", info->LocalPlayerIdentifier});
    const auto rejoined = again->Expect<GroupInformationPacket>();
    ASSERT_NE(rejoined, nullptr);
    EXPECT_EQ((*rejoined->PlayerData)[0]->State, PlayerState::Running);
    const auto resent = again->Expect<RunStartPacket>();
    ASSERT_NE(resent, nullptr);
    // Comparing the encoded frames covers all that is sent, the targets included, without naming
    // single fields.
    EXPECT_EQ(Frame(*resent), Frame(*start)); // the same flags, not a new run

    server.Clock.Advance(std::chrono::seconds{20});
    // 40 s seen until the loss, after which it may have finished at any time.
    again->Send(RunFinishPacket{1.0F, 4});
    const auto finished = again->Expect<GroupMemberFinishedPacket>();
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->Time, 35.0F);
}

// Text a client chose comes back cut short in replies and log lines, and a
// refusal names exactly what was wrong.
TEST_P(ConversationTest, OverlongTextIsRefusedWithThePreciseReasonAndQuotedShort) {
    server.Start();
    std::shared_ptr<GroupInformationPacket> info;
    auto ann = Create("Runners", info);
    ASSERT_NE(info, nullptr);
    const std::string huge(8000, 'K');
    // `Text` is only the beginning of the expected message, so the server may add to it.
    struct Case {
        std::function<void(TestClient&)> Send;
        const char* Text;
    };
    // The key "QQ\x1b[2J" has exactly six characters: Q, Q, escape, [, 2 and J. It passes the
    // length check and gets as far as the lookup, whose reply must show the escape as visible
    // text. The 8000-character key fails on its length and is not quoted at all.
    const std::vector<Case> cases{
        {[&](TestClient& c) {
             c.Send(JoinGroupRequestPacket{huge, "Bob"});
         },
         "A group key has 6 characters, not 8000"},
        {[&](TestClient& c) {
             c.Send(JoinGroupRequestPacket{"QQ\x1b[2J", "Bob"});
         },
         "No group has the key 'QQ\\x1B[2J'"},
        {[&](TestClient& c) {
             c.Send(JoinGroupRequestPacket{*info->GroupKey, std::string(101, 'n')});
         },
         "The player name has 101 bytes; at most 100 are allowed"},
        {[&](TestClient& c) {
             c.Send(CreateGroupPacket{std::string(150, 'g'), "Bob", currentEventId});
         },
         "The group name has 150 bytes; at most 100 are allowed"},
        {[&](TestClient& c) {
             c.Send(CreateGroupPacket{"Fine", std::string(120, 'p'), currentEventId});
         },
         "The player name has 120 bytes; at most 100 are allowed"},
        {[&](TestClient& c) {
             c.Send(CreateGroupPacket{"", "Bob", currentEventId});
         },
         "The group needs a name"},
    };
    auto bob = server.ConnectVerified();
    for (const Case& c : cases) {
        c.Send(*bob);
        const auto fail = std::dynamic_pointer_cast<ServerFailMessagePacket>(bob->Next());
        ASSERT_NE(fail, nullptr) << c.Text;
        // `rfind` from position 0 can match only at the start, which makes this a test for a
        // prefix.
        EXPECT_EQ(fail->TextMessage->rfind(c.Text, 0), 0U) << *fail->TextMessage;
        // Well below the 8000 characters of the longest input, so a reply that repeated the text
        // in full would fail.
        EXPECT_LT(fail->TextMessage->size(), 200U);
    }
    // The log has a bound of its own, because it may quote client text that the reply leaves out.
    // On failure only the first 80 characters are printed.
    for (const std::string& line : server.LogLines()) {
        EXPECT_LT(line.size(), 400U) << line.substr(0, 80);
    }
}

// After three refused reports the run must still be open, which the valid report at the end shows.
TEST_P(ConversationTest, ReportedRunTimesThatAreNotFiniteAreRefused) {
    server.Start();
    std::shared_ptr<GroupInformationPacket> info;
    std::shared_ptr<RunStartPacket> start;
    auto ann = StartSoloRun(info, start);
    ASSERT_NE(start, nullptr);
    // NaN fails every ordinary comparison, so a plain range check could let it through; both
    // infinities are tried as well.
    for (const float time : {std::nanf(""), INFINITY, -INFINITY}) {
        ann->Send(RunFinishPacket{time, 4});
        const auto fail = std::dynamic_pointer_cast<ServerFailMessagePacket>(ann->Next());
        ASSERT_NE(fail, nullptr) << time;
        EXPECT_NE(fail->TextMessage->find("is not a finite number"), std::string::npos);
    }
    // Accepted for the same run, with no new run start in between.
    ann->Send(RunFinishPacket{20.0F, 4});
    const auto finished = ann->WaitFor<GroupMemberFinishedPacket>();
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->Time, 20.0F);
}

// Lobby requests of all connections share one budget, and a filter repeated
// costs what it costs once.
TEST_P(ConversationTest, LobbyRequestsShareABudgetAndRepeatedFiltersFold) {
    // This test uses a server of its own with a small budget; the fixture's `server` is never
    // started here.
    DevServer::ServerOptions options = TestOptions();
    options.Game.LobbyRequestsPerSecond = 1.0;
    // Three requests may come at once, and after that one more for each second of the test clock.
    // The clock stands still until it is moved, so the budget cannot refill unnoticed.
    options.Game.LobbyRequestBurst = 3.0;
    RunningServer busy{Threaded(options)};
    busy.Store.AddEvent(MakeEvent("Now", -1, 1));
    busy.Start();
    auto first = busy.ConnectVerified();
    auto second = busy.ConnectVerified();
    // 255 times the same filter gives one event and costs one request. The budget then goes from 3
    // to 2, to 1 with the first client's second request, and to 0 with the second client's first.
    first->Send(EventDurationRequestPacket{std::vector<DateFilter>(255, DateFilter::Current)});
    const auto folded = first->Expect<EventDurationResponsePacket>();
    ASSERT_NE(folded, nullptr);
    EXPECT_EQ(folded->EventDurations->size(), 1U);
    EXPECT_TRUE(busy.WaitForLog("1 events for 1 filters"));
    first->Send(EventDurationRequestPacket{DateFilter::All});
    EXPECT_NE(first->Expect<EventDurationResponsePacket>(), nullptr);
    second->Send(EventDurationRequestPacket{DateFilter::All});
    EXPECT_NE(second->Expect<EventDurationResponsePacket>(), nullptr);
    // The burst is spent, by both connections together.
    second->Send(EventDurationRequestPacket{DateFilter::All});
    // A refusal for lack of budget is an ordinary failure message; the connection stays open.
    const auto refused = std::dynamic_pointer_cast<ServerFailMessagePacket>(second->Next());
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(*refused->TextMessage, "The server is busy; ask again in a moment");
    // One second at 1.0 requests per second gives back one request. The first client may use it,
    // although the second was the one refused.
    busy.Clock.Advance(std::chrono::seconds{1});
    first->Send(EventDurationRequestPacket{DateFilter::All});
    EXPECT_NE(first->Expect<EventDurationResponsePacket>(), nullptr);
}

// Checks the state shortly before and after the limit. The loss must be in the log before the
// clock moves, because the 60 seconds count from there.
TEST_P(ConversationTest, AKeptPlaceExpiresAfterSixtySeconds) {
    server.Start();
    std::shared_ptr<GroupInformationPacket> annInfo;
    std::shared_ptr<GroupInformationPacket> bobInfo;
    auto ann = Create("Runners", annInfo);
    ASSERT_NE(annInfo, nullptr);
    const std::string key = *annInfo->GroupKey;
    auto bob = Join(key, "Bob", bobInfo);
    ASSERT_NE(bobInfo, nullptr);
    ASSERT_NE(ann->Expect<UpdateGroupSizePacket>(), nullptr);
    bob->Send(PlayerStatePacket{PlayerState::Ready}); // Bob heard the answer
    ASSERT_NE(ann->Expect<GroupMemberStatePacket>(), nullptr);
    bob->Close();
    ASSERT_TRUE(server.WaitForLog("lost the connection"));

    // At 59 s the place is still kept. Ann's own echo is her next packet, so no leave was sent
    // before it.
    server.Clock.Advance(std::chrono::seconds{59});
    ann->Send(PlayerStatePacket{PlayerState::Idle});
    EXPECT_NE(ann->Expect<GroupMemberStatePacket>(), nullptr); // no leave before it
    // 59 + 2 = 61 s, past the limit. Ann hears of the leave although nobody sends anything.
    server.Clock.Advance(std::chrono::seconds{2});
    const auto left = ann->Expect<UpdateGroupSizePacket>();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->JoinOrLeft, UpdateGroupSizePacket::JoinOrLeftGroup::Left);
    EXPECT_EQ(left->Identifier, bobInfo->LocalPlayerIdentifier);

    auto late = server.Connect();
    late->Send(JoinGroupRequestPacket{key, "Bob", bobInfo->LocalPlayerIdentifier});
    // The identifier no longer stands for a place. The failed rejoin does not verify the
    // connection either, so the next request closes it.
    EXPECT_EQ(FailOf(late->Next()), FailMessage::InvalidRequest);
    late->Send(PlayerStatePacket{PlayerState::Ready}); // still unverified
    EXPECT_TRUE(late->IsClosedByServer());
}

// The answer to a join or a creation can go with the line: the client asks
// again from its next connection (without a version), and gets the place it
// was given, not a second one nor a refusal of its own group's name.
TEST_P(ConversationTest, AJoinOrCreationWhoseAnswerWasLostTakesItsPlaceBack) {
    server.Start();
    std::shared_ptr<GroupInformationPacket> first;
    // The test reads the answer, but the server cannot know that: this client sends nothing after
    // the creation, and that is how the server recognises an answer that may be lost.
    auto lost = Create("Runners", first);
    ASSERT_NE(first, nullptr);
    lost->Close();
    ASSERT_TRUE(server.WaitForLog("lost the connection"));
    auto ann = server.Connect();
    // The same request as before, without a version. For anyone else the name would be a
    // duplicate; here it gives back the existing group with the same key and identifier.
    ann->Send(CreateGroupPacket{"Runners", "Ann", currentEventId});
    const auto annInfo = ann->Expect<GroupInformationPacket>();
    ASSERT_NE(annInfo, nullptr);
    EXPECT_EQ(annInfo->GroupKey, first->GroupKey);
    EXPECT_EQ(annInfo->LocalPlayerIdentifier, first->LocalPlayerIdentifier);
    EXPECT_EQ(annInfo->PlayerData->size(), 1U);
    const std::string key = *annInfo->GroupKey;

    std::shared_ptr<GroupInformationPacket> bobFirst;
    auto bobLost = Join(key, "Bob", bobFirst);
    ASSERT_NE(bobFirst, nullptr);
    ASSERT_NE(ann->Expect<UpdateGroupSizePacket>(), nullptr);
    bobLost->Close();
    ASSERT_TRUE(server.WaitForLog("'Bob' lost the connection"));
    auto bob = server.Connect();
    // With the identifier 0 the request names no place, so only the key and the player name can
    // lead back to the one Bob was given.
    bob->Send(JoinGroupRequestPacket{key, "Bob", 0});
    const auto bobInfo = bob->Expect<GroupInformationPacket>();
    ASSERT_NE(bobInfo, nullptr);
    EXPECT_EQ(bobInfo->LocalPlayerIdentifier, bobFirst->LocalPlayerIdentifier);
    // Ann and one Bob; a second place for him would make it three.
    EXPECT_EQ(bobInfo->PlayerData->size(), 2U);

    // Ann heard of no second Bob: her next packet is Bob's state.
    bob->Send(PlayerStatePacket{PlayerState::Ready});
    const auto state = ann->Expect<GroupMemberStatePacket>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->PlayerID, bobFirst->LocalPlayerIdentifier);

    // Once Bob spoke his client rejoins by identifier after a loss; a first
    // join under his name is somebody else's.
    bob->Close();
    // The first loss left the same text in the log, so this waits for its second occurrence.
    // Without the count it would return before the server noticed the new loss.
    ASSERT_TRUE(server.WaitForLog("'Bob' lost the connection", 5s, 2));
    std::shared_ptr<GroupInformationPacket> otherBob;
    // `Join` verifies its connection first, so this request can be served as that of a new player.
    auto other = Join(key, "Bob", otherBob);
    ASSERT_NE(otherBob, nullptr);
    EXPECT_NE(otherBob->LocalPlayerIdentifier, bobFirst->LocalPlayerIdentifier);
    // Ann, the Bob whose place is kept, and the new Bob.
    EXPECT_EQ(otherBob->PlayerData->size(), 3U);
}

// A place nobody takes back after a lost answer is freed sooner than one
// kept for a member that played, so that a waiting group can fill up.
TEST_P(ConversationTest, AnUnansweredPlaceIsFreedAfterThirtySeconds) {
    server.Start();
    std::shared_ptr<GroupInformationPacket> info;
    auto ann = Create("Runners", info);
    ASSERT_NE(info, nullptr);
    const std::string key = *info->GroupKey;
    // Holds the connections open. If they were destroyed after each join, the server would see
    // more losses than the one under test.
    std::vector<std::unique_ptr<TestClient>> members;
    for (const char* name : {"Bob", "Cleo", "Dan"}) {
        std::shared_ptr<GroupInformationPacket> joined;
        members.push_back(Join(key, name, joined));
        ASSERT_NE(joined, nullptr);
        // Reading each join notice here leaves Ann's queue empty, so that her next packet below
        // can be the leave.
        ASSERT_NE(ann->Expect<UpdateGroupSizePacket>(), nullptr);
    }
    // Dan joined last and has sent nothing since, so his place counts as unanswered and not as
    // that of a member who played.
    members.back()->Close();
    ASSERT_TRUE(server.WaitForLog("'Dan' lost the connection"));
    auto eve = server.ConnectVerified();
    eve->Send(JoinGroupRequestPacket{key, "Eve", 0});
    // A kept place still counts as taken.
    EXPECT_EQ(FailOf(eve->Next()), FailMessage::GroupIsFull);

    // Moving the clock by exactly the keep time is enough. Reading Ann's notice before Eve asks
    // again makes sure that the place is free by then.
    server.Clock.Advance(DevServer::Lobby::UNANSWERED_SLOT_KEEP_TIME);
    const auto left = ann->Expect<UpdateGroupSizePacket>();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->JoinOrLeft, UpdateGroupSizePacket::JoinOrLeftGroup::Left);
    eve->Send(JoinGroupRequestPacket{key, "Eve", 0});
    const auto eveInfo = eve->Expect<GroupInformationPacket>();
    ASSERT_NE(eveInfo, nullptr);
    // Ann, Bob, Cleo and Eve.
    EXPECT_EQ(eveInfo->PlayerData->size(), 4U);
}

class EventCreationTest : public ::testing::Test {
protected:
    // The signature is made from the packet once it holds its event, so a test has to finish
    // changing the event before it calls this. Another password gives a packet that is well formed
    // but wrongly signed.
    static CreateEventPacket Signed(Objects::Event event, const std::string& password) {
        CreateEventPacket packet{std::make_shared<Objects::Event>(std::move(event))};
        packet.Signature = packet.GenerateSignature(password);
        return packet;
    }
};

TEST_F(EventCreationTest, AGoodSignatureStoresTheEventVerbatim) {
    RunningServer server{TestOptions()};
    server.Start();
    // The organiser's form sends no version; its signature stands for it.
    auto planner = server.Connect();
    // Holds a quote and a piece of SQL. It must come back unchanged and must not affect the stored
    // events, so the name may only be treated as data.
    const std::string name = "Bob's '); DROP TABLE events; --";
    planner->Send(Signed(MakeEvent(name, 0, 1), PASSWORD));
    EXPECT_NE(planner->Expect<ServerSuccessMessagePacket>(), nullptr);

    auto lobby = server.ConnectVerified();
    lobby->Send(EventDurationRequestPacket{DateFilter::All});
    const auto response = lobby->Expect<EventDurationResponsePacket>();
    ASSERT_NE(response, nullptr);
    // This fixture fills no store, so the planner's event is the only one.
    ASSERT_EQ(response->EventDurations->size(), 1U);
    EXPECT_EQ(response->EventDurations->front()->Name, name);
}

// Tries a wrong signature, none at all, and a right one on an event that cannot be played. At the
// end nothing may be stored, and the password must not be in the log.
TEST_F(EventCreationTest, WrongSignaturesAndUnplayableEventsAreRefused) {
    RunningServer server{TestOptions()};
    server.Start();
    auto planner = server.Connect();
    planner->Send(Signed(MakeEvent("Guessed", 0, 1), "guessed password"));
    EXPECT_EQ(FailOf(planner->Next()), FailMessage::InvalidSignature);

    server.Clock.Advance(std::chrono::minutes{1}); // past the pause after a wrong one
    CreateEventPacket unsigned_{std::make_shared<Objects::Event>(MakeEvent("Unsigned", 0, 1))};
    planner->Send(unsigned_);
    EXPECT_EQ(FailOf(planner->Next()), FailMessage::InvalidSignature);

    // The second wrong signature in a row brings a longer pause than the first; a minute outlasts
    // that too, so the next packet is really checked.
    server.Clock.Advance(std::chrono::minutes{1});
    auto reversed = MakeEvent("Reversed", 0, 1);
    // Swapping makes the lowest height greater than the highest. The signature is right, so the
    // refusal is InvalidRequest and not InvalidSignature.
    std::swap(reversed.MinTargetHeight, reversed.MaxTargetHeight);
    planner->Send(Signed(reversed, PASSWORD));
    EXPECT_EQ(FailOf(planner->Next()), FailMessage::InvalidRequest);

    auto lobby = server.ConnectVerified();
    lobby->Send(EventDurationRequestPacket{DateFilter::All});
    const auto response = lobby->Expect<EventDurationResponsePacket>();
    ASSERT_NE(response, nullptr);
    EXPECT_TRUE(response->EventDurations->empty());
    for (const std::string& line : server.LogLines()) {
        EXPECT_EQ(line.find(PASSWORD), std::string::npos) << line;
    }
}

// Guessing the password gets slower with every wrong guess, from one address
// and from all together; a creation sent again stores nothing new.
TEST_F(EventCreationTest, WrongSignaturesPauseTheChecksAndACreationIsStoredOnce) {
    RunningServer server{TestOptions()};
    server.Start();
    auto planner = server.Connect();
    const auto good = Signed(MakeEvent("Once", 0, 1), PASSWORD);
    // Reduces a reply to one string for the table: "stored" for a success, the text of a failure,
    // or "nothing" for any other packet or none.
    const auto answer = [&](const CreateEventPacket& packet) {
        planner->Send(packet);
        const auto reply = planner->Next();
        if (std::dynamic_pointer_cast<ServerSuccessMessagePacket>(reply)) {
            return std::string{"stored"};
        }
        const auto fail = std::dynamic_pointer_cast<ServerFailMessagePacket>(reply);
        return fail ? fail->TextMessage.value_or("") : std::string{"nothing"};
    };
    // The same event as in `good`, so the two packets differ only in their signature.
    const auto guess = Signed(MakeEvent("Once", 0, 1), "guess");
    struct Step {
        int AdvanceMs;
        const CreateEventPacket* Packet;
        const char* Answer; // the start of the reply's text
    };
    // The pause starts at 0.5 s. At 0 and 499 ms even the right signature is turned away, without
    // making the pause longer. At 500 ms the second guess is checked and doubles the pause to 1 s,
    // so the good packet still has 0.5 s to wait at 1000 ms and is stored at 1500 ms. That success
    // sets the pause back: the next guess costs 0.5 s again.
    const std::vector<Step> steps{
        {0, &guess, ""}, // a wrong signature has no text
        {0, &good, "Too many wrong signatures; try again in 0.5 s"},
        {499, &good, "Too many wrong signatures; try again in 0.0 s"},
        {1, &guess, ""},
        {500, &good, "Too many wrong signatures; try again in 0.5 s"}, // doubled to 1 s
        {500, &good, "stored"},
        {0, &good, "An identical event is stored already as event 1"},
        {0, &guess, ""},
        {0, &good, "Too many wrong signatures; try again in 0.5 s"}, // a success reset it
    };
    for (const Step& step : steps) {
        // The time passes before the packet is sent, so each `AdvanceMs` counts from the step
        // before it.
        server.Clock.Advance(std::chrono::milliseconds{step.AdvanceMs});
        const std::string reply = answer(*step.Packet);
        EXPECT_EQ(reply.rfind(step.Answer, 0), 0U) << step.Answer << ", got: " << reply;
    }
}

TEST_F(EventCreationTest, WithoutAPasswordNoEventIsCreated) {
    DevServer::ServerOptions options = TestOptions();
    // With no password set, the signature has nothing to match. The answer is InvalidRequest, so
    // the planner can tell this from a wrong password.
    options.Game.EventPassword.reset();
    RunningServer server{options};
    server.Start();
    auto planner = server.Connect();
    planner->Send(Signed(MakeEvent("Hopeful", 0, 1), PASSWORD));
    EXPECT_EQ(FailOf(planner->Next()), FailMessage::InvalidRequest);
}

// A member who waits while the others of its group run says nothing for as
// long as their runs take, which may be longer than the server's idle limit.
TEST(ConversationIdleTest, AQuietMemberOfAPlayingGroupOutlastsTheIdleLimit) {
    auto options = TestOptions();
    // The idle limit runs in real time, not on the test clock, so it is kept short and the test
    // waits it out.
    options.Limits.IdleTimeout = 300ms;
    RunningServer server{options};
    const std::int32_t eventId = server.Store.AddEvent(MakeEvent("Now", -1, 1)); // 300 s limit
    server.Start();
    auto member = server.ConnectVerified();
    member->Send(CreateGroupPacket{"Runners", "Ann", eventId});
    ASSERT_NE(member->Expect<GroupInformationPacket>(), nullptr);
    // Connects after the group member, so the member has been quiet for at least as long when this
    // one is closed.
    auto loner = server.ConnectVerified();

    EXPECT_TRUE(loner->IsClosedByServer(3s));
    // Five times the idle limit. The request that follows shows that the connection is still
    // served, not merely open.
    EXPECT_FALSE(member->IsClosedByServer(1500ms));
    member->Send(EventDurationRequestPacket{DateFilter::All});
    EXPECT_NE(member->WaitFor<EventDurationResponsePacket>(), nullptr);
}

} // namespace
} // namespace DevServerTests

#include "flow/GroupConnectionState.h"

#include "LobbyTestSupport.h"
#include "engine/audio/AudioLog.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "flow/WaitForScanningState.h"
#include "group/GroupConnection.h"
#include "group/Persistence.h"
#include "group/RunData.h"
#include "protocol/packets/CreateGroupPacket.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/EventDurationPacket.h"
#include "protocol/packets/EventDurationResponsePacket.h"
#include "protocol/packets/GroupFinishedPacket.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/JoinGroupRequestPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/UpdateGroupSizePacket.h"
#include "support/DateTime.h"
#include "testkit/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace FlowTests {
namespace {

using namespace NorvanePacketLibrary::Packets;
using FailMessage = ServerFailMessagePacket::FailMessage;
using std::chrono::hours;

constexpr const char* HOME_INFO = "Canvas/HomeScreen/ChallengeInfoText";
constexpr const char* HOME_NAME = "Canvas/HomeScreen/NameText";
constexpr const char* HOME_JOIN = "Canvas/HomeScreen/JoinGroupButton";
constexpr const char* HOME_CREATE = "Canvas/HomeScreen/CreateGroupButton";
constexpr const char* KEY_INPUT = "Canvas/JoinGroupScreen/GroupKeyInput";
constexpr const char* JOIN = "Canvas/JoinGroupScreen/JoinButton";
constexpr const char* JOIN_HOME = "Canvas/JoinGroupScreen/HomeButton";
constexpr const char* GROUP_NAME_INPUT = "Canvas/CreateGroupScreen/GroupNameInput";
constexpr const char* EVENTS = "Canvas/CreateGroupScreen/EventDropdown";
constexpr const char* CREATE = "Canvas/CreateGroupScreen/CreateButton";
constexpr const char* CONTINUE = "Canvas/GameInfoScreen/ContinueButton";
constexpr const char* WARNING = "Canvas/WarningOverlay/WarningText";

// EventDurationRequestPacket (id 19), filters Current (1) and the second.
const Bytes CURRENT_AND_NEXT{7, 0, 19, 0, 2, 1, 4};
// Same layout as above: size 7 and id 19, low byte first, then the number of filters and the
// filters. The two requests differ only in the last byte.
const Bytes CURRENT_AND_HISTORY{7, 0, 19, 0, 2, 1, 3};

// Builds an event relative to the present. A negative offset starts it in the past: hours(-1) with
// a length of hours(2) is running now and has one hour left.
std::shared_ptr<EventDurationPacket> Event(std::int32_t id, std::string name, hours fromNow,
                                           hours length) {
    const Support::DateTime start = Support::DateTime::UtcNow() + fromNow;
    return std::make_shared<EventDurationPacket>(id, std::move(name), start, start + length);
}

// An empty list is a valid answer and is used as such below.
EventDurationResponsePacket Events(std::vector<std::shared_ptr<EventDurationPacket>> events) {
    return EventDurationResponsePacket(
        std::make_shared<std::vector<std::shared_ptr<EventDurationPacket>>>(std::move(events)));
}

// Continue is later expected to carry values from here into RunData: 12 as TargetGoal and 300 as
// TimeLimit. The display name is what tells two of these packets apart.
GroupInformationPacket GroupInfo(std::string name) {
    const std::vector<std::shared_ptr<GroupInformationPacket::PlayerModel>> players{
        std::make_shared<GroupInformationPacket::PlayerModel>("Ada", 2, 1, PlayerState::Idle)};
    return GroupInformationPacket(std::move(name), "K3Y9", 12, 300.0F, players, 0, 0.0F, 2,
                                  std::make_shared<Objects::Vector2>(3.0F, 4.0F));
}

class GroupConnectionStateTest : public ::testing::Test {
protected:
    // If connecting fails, the fatal assertion keeps the test body from running. Otherwise each
    // test starts with the home screen's event request unanswered.
    void SetUp() override { ASSERT_TRUE(fixture.ConnectToLobby("Ada")); }

    // The overlay's text while it is drawn; empty while hidden.
    std::string Warning() const {
        const auto& label = fixture.Widget<Engine::UI::Text>(WARNING);
        return label.isActiveAndEnabled() ? label.text() : std::string();
    }
    // Counts over the whole log, so a caller has to compare with a count taken earlier.
    std::size_t WarningSounds() const {
        std::size_t count = 0;
        for (const auto& entry : Engine::AudioLog::Entries()) {
            count += entry.ClipName == WARNING_SOUND ? 1 : 0;
        }
        return count;
    }
    GroupConnectionState& Lobby() const { return fixture.State<GroupConnectionState>(); }

    // Opens the join screen, types the key and confirms.
    void Join(const std::string& key) {
        // Needs the home screen to be showing. A failed assertion leaves only this helper, and the
        // calling test goes on with the failure recorded.
        ASSERT_TRUE(fixture.Click(HOME_JOIN));
        ASSERT_TRUE(fixture.Type(KEY_INPUT, key));
        ASSERT_TRUE(fixture.Click(JOIN));
    }

    LobbyFixture fixture;
};

TEST_F(GroupConnectionStateTest, EntryAsksForTheCurrentAndNextEventAndShowsOnlyItsAnswer) {
    // Index 1, since the connection's own start puts one frame before it.
    EXPECT_EQ(fixture.Sent().at(1), CURRENT_AND_NEXT);
    EXPECT_EQ(fixture.ActiveScreen(), "HomeScreen");
    EXPECT_EQ(fixture.Text(HOME_NAME), "Ada");
    EXPECT_EQ(fixture.Text(HOME_INFO), "Loading event data...");

    // Event 6 is running now, yet event 5 is expected: the screen takes the first entry of the
    // answer and does not search for an active one. The name is shown with a capital first letter.
    fixture.Answer(Events(
        {Event(5, "spring run", hours(3), hours(2)), Event(6, "second", hours(-1), hours(2))}));
    EXPECT_EQ(Lobby().EventTimePacket()->EventId, 5);
    EXPECT_NE(fixture.Text(HOME_INFO).find("No active event. Next event=\n"), std::string::npos);
    EXPECT_NE(fixture.Text(HOME_INFO).find("Spring run"), std::string::npos);

    // An answer that no request of the home screen waits for changes nothing.
    const std::string shown = fixture.Text(HOME_INFO);
    // This event is active and would change the text if the screen were still listening.
    fixture.Answer(Events({Event(6, "second", hours(-1), hours(2))}));
    EXPECT_EQ(fixture.Text(HOME_INFO), shown);
}

// One answer to the home screen's request and a piece of the text it must lead to.
struct ShownEvent {
    const char* name;
    std::vector<std::shared_ptr<EventDurationPacket>> events;
    const char* shownText; // part of the home screen's text
};

class EventsShown : public ::testing::TestWithParam<ShownEvent> {};

TEST_P(EventsShown, OnTheHomeScreenNeverWithANegativeTimeLeft) {
    LobbyFixture fixture;
    ASSERT_TRUE(fixture.ConnectToLobby());
    fixture.Answer(Events(GetParam().events));
    const std::string text = fixture.Text(HOME_INFO);
    EXPECT_NE(text.find(GetParam().shownText), std::string::npos) << text;
    // Searches the whole text for a minus sign, so an event name in the table must not contain a
    // hyphen.
    EXPECT_EQ(text.find('-'), std::string::npos) << text;
}

// JustEnded starts 3 hours back and lasts 2, so its time left would be minus one hour and has to
// be shown as 00:00h. None leaves the loading text in place. The clock is read when the table is
// built, before the tests run; offsets of whole hours leave room for that.
INSTANTIATE_TEST_SUITE_P(
    GroupConnectionState, EventsShown,
    ::testing::Values(
        ShownEvent{"Running", {Event(6, "second", hours(-1), hours(2))}, "until the event ends"},
        // The server's clock may be behind ours: the event ended a moment ago.
        ShownEvent{"JustEnded", {Event(6, "past", hours(-3), hours(2))}, "00:00h"},
        ShownEvent{"None", {}, "Loading event data..."}),
    [](const ::testing::TestParamInfo<ShownEvent>& info) { return std::string(info.param.name); });

// Two later answers, the create screen's list and a refusal, pass through the state between the
// home screen's answer and the return to it. Neither may replace event 5.
TEST_F(GroupConnectionStateTest, AfterARefusedJoinAndTheCreateListHomeShowsItsOwnEvent) {
    fixture.Answer(Events({Event(5, "spring run", hours(3), hours(2))}));
    ASSERT_TRUE(fixture.Click(HOME_CREATE));
    ASSERT_TRUE(fixture.WaitForSent(3));
    // This answers the create screen's request. The event began ten days ago and belongs in that
    // screen's list only.
    fixture.Answer(Events({Event(3, "old run", hours(-240), hours(2))}));
    ASSERT_TRUE(fixture.Click("Canvas/CreateGroupScreen/HomeButton"));
    Join("ab12");
    ASSERT_TRUE(fixture.WaitForSent(4));
    // The home request was answered long before, so this refusal must not bring up the placeholder
    // event either.
    fixture.Answer(ServerFailMessagePacket(FailMessage::InvalidKey));
    ASSERT_TRUE(fixture.Click(JOIN_HOME));

    EXPECT_EQ(Lobby().EventTimePacket()->EventId, 5);
    EXPECT_NE(fixture.Text(HOME_INFO).find("Spring run"), std::string::npos);
}

TEST_F(GroupConnectionStateTest, AnEventRequestLostWithTheConnectionIsAskedAgain) {
    // The request from the lobby entry is still unanswered. The state has to repeat it by itself
    // once the client is connected again, which makes it the third frame.
    fixture.server.CloseConnections();
    ASSERT_TRUE(fixture.RunUntil([&] { return fixture.Sent().size() >= 3; }));
    EXPECT_EQ(fixture.Sent().at(2), CURRENT_AND_NEXT);
    fixture.Answer(Events({Event(5, "spring run", hours(3), hours(2))}));
    EXPECT_NE(fixture.Text(HOME_INFO).find("Spring run"), std::string::npos);

    // Answered: the next connection asks nothing.
    fixture.server.CloseConnections();
    // The first connection and two reconnects make three accepts.
    ASSERT_TRUE(fixture.RunUntil([&] { return fixture.server.AcceptCount() == 3; }));
    // Gives an unwanted request time to arrive; without the wait, the count could be checked
    // before such a frame reached the server.
    fixture.RunFor(200ms);
    EXPECT_EQ(fixture.Sent().size(), 3U);
}

TEST_F(GroupConnectionStateTest, ARefusedEventRequestShowsThePlaceholderEvent) {
    // Taken before the answer, so that it is a lower bound: the placeholder starts two hours after
    // the moment the refusal is handled, which cannot be earlier than this.
    const Support::DateTime before = Support::DateTime::UtcNow();
    fixture.Answer(ServerFailMessagePacket(FailMessage::InvalidRequest));
    const auto& shown = Lobby().EventTimePacket();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->EventId, 0);
    EXPECT_EQ(shown->Name, "Test event");
    // 135 minutes are 2 hours and 15 minutes. With its start two hours ahead, the placeholder is
    // shown as the next event, not as an active one.
    EXPECT_EQ(shown->EndTime - shown->StartTime, std::chrono::minutes(135));
    EXPECT_GE(shown->StartTime, before + hours(2));
    EXPECT_NE(fixture.Text(HOME_INFO).find("No active event"), std::string::npos);
    EXPECT_NE(fixture.Text(HOME_INFO).find("Test event"), std::string::npos);
}

TEST_F(GroupConnectionStateTest, JoinSendsTheKeyWithoutOneLeadingSharp) {
    ASSERT_TRUE(fixture.Click(HOME_JOIN));
    // Lets a few frames pass so that a request sent on opening would show up in the count.
    fixture.RunFrames(3);
    EXPECT_EQ(fixture.ActiveScreen(), "JoinGroupScreen");
    EXPECT_EQ(fixture.Sent().size(), 2U); // opening the join screen sends nothing

    ASSERT_TRUE(fixture.Type(KEY_INPUT, "##ab12"));
    ASSERT_TRUE(fixture.Click(JOIN));
    ASSERT_TRUE(fixture.WaitForSent(3));
    // From "##ab12" one sharp is removed and the letters are raised, which gives "#AB12". The
    // stored key keeps both sharps, since it is saved as typed apart from the capitals.
    EXPECT_EQ(fixture.Sent().at(2), Frame(JoinGroupRequestPacket("#AB12", "Ada", 0)));
    EXPECT_EQ(Persistence::GroupKey(), "##AB12");
    // The field stays locked while the request is open.
    EXPECT_FALSE(fixture.Widget<Engine::UI::InputField>(KEY_INPUT).isInteractable());
}

// A refusal from the server and the warning text it must produce.
struct RefusalCase {
    FailMessage message;
    const char* warning;
};

class JoinRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(JoinRefusals, ShowTheirWarningAndDropEveryListener) {
    LobbyFixture fixture;
    ASSERT_TRUE(fixture.ConnectToLobby());
    // Closes the event request first. A refusal that arrives while it is open also counts as its
    // answer and shows the placeholder event, which would spoil the check of the home text at the
    // end.
    fixture.Answer(Events({Event(5, "spring run", hours(3), hours(2))}));
    ASSERT_TRUE(fixture.Click(HOME_JOIN));
    ASSERT_TRUE(fixture.Type(KEY_INPUT, "ab12"));
    ASSERT_TRUE(fixture.Click(JOIN));
    ASSERT_TRUE(fixture.WaitForSent(3));

    fixture.Answer(ServerFailMessagePacket(GetParam().message));
    const auto& label = fixture.Widget<Engine::UI::Text>(WARNING);
    EXPECT_TRUE(label.isActiveAndEnabled());
    EXPECT_EQ(label.text(), GetParam().warning);
    // A refusal unlocks the field again so that the player can correct the key.
    EXPECT_TRUE(fixture.Widget<Engine::UI::InputField>(KEY_INPUT).isInteractable());
    EXPECT_EQ(fixture.ActiveScreen(), "JoinGroupScreen");

    // Nobody listens any more: neither group information nor events count.
    fixture.Answer(GroupInfo("late"));
    // With a listener left over, the group information would open the information screen, and
    // event 9 would replace the spring run checked below.
    fixture.Answer(Events({Event(9, "later", hours(5), hours(1))}));
    EXPECT_EQ(fixture.ActiveScreen(), "JoinGroupScreen");

    // The refusal answered the join, not the event request.
    ASSERT_TRUE(fixture.Click(JOIN_HOME));
    // Going home also hides the warning.
    EXPECT_FALSE(label.isActiveAndEnabled());
    EXPECT_EQ(fixture.ActiveScreen(), "HomeScreen");
    EXPECT_NE(fixture.Text(HOME_INFO).find("Spring run"), std::string::npos);
}

// Three refusals have a warning of their own; the others listed share "Other". The enum names
// serve as test names.
INSTANTIATE_TEST_SUITE_P(GroupConnectionState, JoinRefusals,
                         ::testing::Values(RefusalCase{FailMessage::InvalidKey, "InvalidGroupKey"},
                                           RefusalCase{FailMessage::DuplicateGroupName,
                                                       "DuplicateGroupName"},
                                           RefusalCase{FailMessage::GroupIsFull, "GroupIsFull"},
                                           RefusalCase{FailMessage::InvalidRequest, "Other"},
                                           RefusalCase{FailMessage::VersionOutOfDate, "Other"},
                                           RefusalCase{FailMessage::InvalidSignature, "Other"}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             return NorvanePacketLibrary::Packets::ToString(info.param.message);
                         });

TEST_F(GroupConnectionStateTest, AGenericRefusalShowsTheServersReasonUnderItsWarning) {
    fixture.Answer(Events({Event(5, "spring run", hours(3), hours(2))}));
    Join("ab12");
    ASSERT_TRUE(fixture.WaitForSent(3));
    fixture.Answer(ServerFailMessagePacket(
        FailMessage::InvalidRequest, "A group needs a name, and names have at most 100 bytes"));
    // The server's reason follows on a second line, and only for the general warning.
    EXPECT_EQ(Warning(), "Other\nA group needs a name, and names have at most 100 bytes");
    // A specific warning says enough by itself.
    ASSERT_TRUE(fixture.Click(JOIN));
    ASSERT_TRUE(fixture.WaitForSent(4));
    fixture.Answer(ServerFailMessagePacket(FailMessage::InvalidKey, "no group has the key AB12"));
    EXPECT_EQ(Warning(), "InvalidGroupKey");
}

TEST_F(GroupConnectionStateTest, ConfirmingTwiceBeforeTheAnswerShowsOneWarning) {
    // Closes the event request, so that the refusal below concerns the join alone.
    fixture.Answer(Events({}));
    Join("ab12");
    // A second tap that got through before the field locked.
    fixture.Widget<Engine::UI::InputField>(KEY_INPUT).SetInteractable(true);
    ASSERT_TRUE(fixture.Click(JOIN));
    // Both taps send a request: two frames from the lobby and two joins.
    ASSERT_TRUE(fixture.WaitForSent(4));
    const std::size_t soundsBefore = WarningSounds();

    fixture.Answer(ServerFailMessagePacket(FailMessage::InvalidKey));
    // One refusal arrives for two requests. A listener registered once per tap would handle it
    // twice and play the sound twice.
    EXPECT_EQ(WarningSounds(), soundsBefore + 1);
    EXPECT_EQ(Warning(), "InvalidGroupKey");
}

TEST_F(GroupConnectionStateTest, WithoutAConnectionNothingIsSentAndTheWarningSaysSo) {
    fixture.server.CloseConnections();
    // Waits until the client itself has noticed the loss; before that, the join could still be
    // sent.
    ASSERT_TRUE(fixture.RunUntil([&] { return !fixture.connection->IsConnected(); }));
    Join("ab12");
    EXPECT_EQ(Warning(), "NoConnection");
    EXPECT_TRUE(fixture.Widget<Engine::UI::InputField>(KEY_INPUT).isInteractable());
    // The count of 2 holds only while the client is offline, since the open event request goes out
    // again with the next connection.
    EXPECT_EQ(fixture.Sent().size(), 2U);
}

// The request or its answer can go with the connection: the same request
// goes again on the next one, and its answer makes the player a member.
TEST_F(GroupConnectionStateTest, AJoinOrCreateLostWithTheConnectionGoesAgainOnTheNext) {
    for (const bool isCreate : {false, true}) {
        SCOPED_TRACE(isCreate ? "create" : "join");
        Bytes request;
        if (isCreate) {
            fixture.Answer(Events({Event(7, "summer run", hours(-1), hours(3))}));
            ASSERT_TRUE(fixture.Click(HOME_CREATE));
            fixture.Answer(Events({Event(7, "summer run", hours(-1), hours(3))}));
            ASSERT_TRUE(fixture.Type(GROUP_NAME_INPUT, "Runners"));
            ASSERT_TRUE(fixture.Click(CREATE));
            request = Frame(CreateGroupPacket("Runners", "Ada", 7));
        } else {
            Join("ab12");
            request = Frame(JoinGroupRequestPacket("AB12", "Ada", 0));
        }
        const auto sentOf = [&] {
            const auto sent = fixture.Sent();
            return std::count(sent.begin(), sent.end(), request);
        };
        ASSERT_TRUE(fixture.RunUntil([&] { return sentOf() == 1; }));
        fixture.server.CloseConnections();
        ASSERT_TRUE(fixture.RunUntil([&] { return Warning() == "NoConnection"; }));
        const char* input = isCreate ? GROUP_NAME_INPUT : KEY_INPUT;
        EXPECT_FALSE(fixture.Widget<Engine::UI::InputField>(input).isInteractable());

        ASSERT_TRUE(fixture.RunUntil([&] { return sentOf() == 2; }));
        fixture.Answer(GroupInfo("Runners"));
        EXPECT_EQ(fixture.ActiveScreen(), "GameInfoScreen");
        EXPECT_EQ(Warning(), "");
        fixture.RunFor(200ms);
        EXPECT_EQ(sentOf(), 2); // answered: not again
        ASSERT_TRUE(GroupConnection::Instance().IsListening());
        GroupConnection::Instance().StopConnection();
        fixture.machine->StartState<GroupConnectionState>(true);
        fixture.RunFrames(1);
        fixture.server.ClearReceived();
    }
}

// Home gives the request up: a later connection does not repeat it.
TEST_F(GroupConnectionStateTest, AJoinGivenUpAtHomeIsNotAskedAgain) {
    Join("ab12");
    ASSERT_TRUE(fixture.WaitForSent(3));
    fixture.server.CloseConnections();
    ASSERT_TRUE(fixture.RunUntil([&] { return Warning() == "NoConnection"; }));
    ASSERT_TRUE(fixture.Click(JOIN_HOME));
    ASSERT_TRUE(fixture.RunUntil([&] { return fixture.server.AcceptCount() == 2; }));
    fixture.RunFor(300ms);
    const auto sent = fixture.Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Frame(JoinGroupRequestPacket("AB12", "Ada", 0))),
              1);
    // Back on a new connection, an answer that comes late shows nothing.
    fixture.Answer(GroupInfo("Late"));
    fixture.RunFrames(5);
    EXPECT_EQ(fixture.ActiveScreen(), "HomeScreen");
}

TEST_F(GroupConnectionStateTest, CreateAsksForEventsAndSendsTheSelectedOne) {
    fixture.Answer(Events({Event(5, "spring run", hours(3), hours(2))}));
    ASSERT_TRUE(fixture.Click(HOME_CREATE));
    ASSERT_TRUE(fixture.WaitForSent(3));
    // The create screen sends a request of its own, with a different second filter from the home
    // screen's.
    EXPECT_EQ(fixture.Sent().at(2), CURRENT_AND_HISTORY);
    EXPECT_EQ(fixture.ActiveScreen(), "CreateGroupScreen");

    // Before the list arrives no event is selected.
    ASSERT_TRUE(fixture.Type(GROUP_NAME_INPUT, "Runners"));
    // The list is still empty, so the click must stop at the warning; the frame count stays at 3.
    ASSERT_TRUE(fixture.Click(CREATE));
    EXPECT_EQ(Warning(), "NoSelectedEvent");
    EXPECT_EQ(fixture.Sent().size(), 3U);

    // The first event ended about ten days ago, the second runs from one hour ago until two hours
    // from now. The active one is preselected although it is not first, hence index 1.
    fixture.Answer(Events(
        {Event(3, "old run", hours(-240), hours(2)), Event(7, "summer run", hours(-1), hours(3))}));
    const auto& dropdown = fixture.Widget<Engine::UI::Dropdown>(EVENTS);
    ASSERT_EQ(dropdown.options().size(), 2U);
    EXPECT_EQ(dropdown.value(), 1); // the active event
    // The home screen keeps the answer to its own request.
    EXPECT_EQ(Lobby().EventTimePacket()->EventId, 5);

    ASSERT_TRUE(fixture.Type(GROUP_NAME_INPUT, "Runners ")); // the edit hides the warning
    EXPECT_EQ(Warning(), "");
    ASSERT_TRUE(fixture.Click(CREATE));
    ASSERT_TRUE(fixture.WaitForSent(4));
    // Selected index 1 becomes event id 7, and the trailing space of the name is sent untrimmed.
    EXPECT_EQ(fixture.Sent().at(3), Frame(CreateGroupPacket("Runners ", "Ada", 7)));
}

TEST_F(GroupConnectionStateTest, ContinueFromTheInformationWritesRunDataAndEntersTheWaitingRoom) {
    // The event request is left open on purpose or not, it makes no difference here: group
    // information is what the join waits for.
    Join("k3y9");
    ASSERT_TRUE(fixture.WaitForSent(3));
    fixture.Answer(GroupInfo("Runners"));
    EXPECT_EQ(fixture.ActiveScreen(), "GameInfoScreen");
    RunData& runData = RunData::Instance();
    // Showing the information must not touch the shared run data; a player who has not continued
    // has no run yet.
    EXPECT_EQ(runData.TargetGoal, 0); // only on continue
    EXPECT_EQ(runData.PlayerID, 0);

    // A newer group information replaces the one that continue carries.
    fixture.Answer(GroupInfo("Renamed"));
    ASSERT_TRUE(fixture.Click(CONTINUE));
    EXPECT_EQ(runData.TargetGoal, 12);
    EXPECT_EQ(runData.PlayerID, 2);
    EXPECT_FLOAT_EQ(runData.TimeLimit, 300.0F);
    EXPECT_EQ(fixture.machine->CurrentStateName(), "WaitForScanningState");
    const auto& record = fixture.State<WaitForScanningState>().StateData();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->GroupInformationPacket, nullptr);
    // Both packets carry the same goal and time limit, so the name alone proves that the newer one
    // was passed on.
    EXPECT_EQ(record->GroupInformationPacket->DisplayName, "Renamed");
}

// News that arrives between the join and the waiting room must not be lost, although the player
// has not continued yet.
TEST_F(GroupConnectionStateTest, GroupNewsOnTheInformationScreenReachTheGroup) {
    Join("k3y9");
    ASSERT_TRUE(fixture.WaitForSent(3));
    fixture.Answer(GroupInfo("Runners"));
    ASSERT_EQ(fixture.ActiveScreen(), "GameInfoScreen");
    // Adds player 3 to the group. It has to come before the next packet, which changes the state
    // of that player.
    fixture.Answer(UpdateGroupSizePacket("Bea", 3, 2, false));
    fixture.Answer(GroupMemberStatePacket(PlayerState::Scanning, 3));

    ASSERT_TRUE(fixture.Click(CONTINUE));
    const auto& group = GroupConnection::Instance().Group();
    ASSERT_NE(group, nullptr);
    // Ada from the group information plus Bea. Stops the test before player 3 is looked up in a
    // group that lacks her.
    ASSERT_EQ(group->PlayerCount(), 2);
    EXPECT_EQ(group->GetPlayer(3)->State, PlayerState::Scanning);
}

TEST_F(GroupConnectionStateTest, TheGroupsEndOnTheInformationScreenShowsTheResults) {
    fixture.Answer(GroupFinishedPacket(nullptr, nullptr, 10.0F, 3)); // not a member yet
    EXPECT_EQ(fixture.ActiveScreen(), "HomeScreen");
    Join("k3y9");
    ASSERT_TRUE(fixture.WaitForSent(3));
    fixture.Answer(GroupInfo("Runners"));
    ASSERT_EQ(fixture.ActiveScreen(), "GameInfoScreen");
    fixture.Answer(GroupFinishedPacket(nullptr, nullptr, 100.0F, 12));
    EXPECT_EQ(fixture.machine->CurrentStateName(), "ChallengeFinishedState");
    EXPECT_EQ(fixture.ActiveScreen(), "ChallengeFinishedScreen");
}

TEST_F(GroupConnectionStateTest, ARefusedRejoinOnTheInformationScreenTakesThePlayerHome) {
    Join("k3y9");
    ASSERT_TRUE(fixture.WaitForSent(3));
    fixture.Answer(GroupInfo("Runners"));
    ASSERT_EQ(fixture.ActiveScreen(), "GameInfoScreen");
    fixture.server.CloseConnections();
    ASSERT_TRUE(fixture.RunUntil([&] {
        const auto sent = fixture.Sent();
        return std::find(sent.begin(), sent.end(),
                         Frame(JoinGroupRequestPacket("K3Y9", "Ada", 2))) != sent.end();
    }));
    fixture.Answer(ServerFailMessagePacket(FailMessage::InvalidRequest, "no place kept"));
    EXPECT_EQ(fixture.ActiveScreen(), "HomeScreen");
    EXPECT_EQ(Warning(), "GroupLost");
    EXPECT_FALSE(GroupConnection::Instance().IsListening());
}

TEST_F(GroupConnectionStateTest, AfterTheHomeButtonLaterEventsDoNotChangeTheHomeScreen) {
    fixture.Answer(Events({Event(5, "spring run", hours(3), hours(2))}));
    ASSERT_TRUE(fixture.Click(HOME_JOIN));
    ASSERT_TRUE(fixture.Click(JOIN_HOME));
    const std::string shown = fixture.Text(HOME_INFO);
    EXPECT_NE(shown.find("Spring run"), std::string::npos);
    // Going back shows the answer already held instead of asking again.
    EXPECT_EQ(fixture.Sent().size(), 2U); // no new request

    // This event is running now, so a screen still listening would switch from the next event to
    // an active one.
    fixture.Answer(Events({Event(8, "autumn run", hours(-1), hours(2))}));
    EXPECT_EQ(fixture.Text(HOME_INFO), shown);
}

TEST(GroupConnectionStateRestart, TheNameAndTheKeySurviveARestart) {
    const Testkit::ScratchFolder folder{"flow-restart"};
    const std::filesystem::path file = folder / "settings.json";
    {
        // The braces end the first client before the second is built on the same settings file,
        // which is what makes it a restart.
        LobbyFixture fixture(LobbyFixture::Options{file, 0});
        ASSERT_TRUE(fixture.ConnectToLobby("Grace"));
        ASSERT_TRUE(fixture.Click(HOME_JOIN));
        ASSERT_TRUE(fixture.Type(KEY_INPUT, "#ab12"));
        ASSERT_TRUE(fixture.Click(JOIN));
        ASSERT_TRUE(fixture.WaitForSent(3));
    }
    {
        LobbyFixture fixture(LobbyFixture::Options{file, 0});
        // Read before connecting, so the name can only come from the file.
        EXPECT_EQ(fixture.Widget<Engine::UI::InputField>("Canvas/SettingsScreen/NameInput").text(),
                  "Grace");
        ASSERT_TRUE(fixture.ConnectToLobby("Grace"));
        ASSERT_TRUE(fixture.Click(HOME_JOIN));
        // The join was never answered, so the key is stored on confirming and not on success. It
        // returns with its sharp and in capitals.
        EXPECT_EQ(fixture.Widget<Engine::UI::InputField>(KEY_INPUT).text(), "#AB12");
    }
    std::filesystem::remove(file);
}

} // namespace
} // namespace FlowTests

/*
 * Drives the result screen through its public calls and reads back what its widgets show: the
 * success and fail versions, the ranked highscore rows, the member lines and the home button. The
 * fixture builds the screen on a test canvas. Highscore tests pass lists made by Scores and
 * compare them with Rows, which collects the rows from the scene itself. MemberResults is tested
 * without a scene, on a group whose totals come from a played, left and rejoined game.
 */
#include "screens/ChallengeFinishedScreen.h"

#include "ScreensTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "group/Group.h"
#include "group/GroupConnection.h"
#include "protocol/objects/GroupResult.h"
#include "protocol/objects/PlayerRunResult.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/UpdateGroupSizePacket.h"
#include "screens/GroupResultWidget.h"
#include "screens/ResultScreenBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace ScreensTests {
namespace {

using NorvanePacketLibrary::Packets::GroupInformationPacket;
using NorvanePacketLibrary::Packets::Objects::GroupResult;
using UI::Widgets::GroupResultWidget;

// What one highscore row shows, as plain text, so that a whole list can be compared in a single
// assertion.
struct Row {
    std::string rank;
    std::string name;
    std::string time;
    friend bool operator==(const Row&, const Row&) = default;
};

// Found by gtest through the namespace of Row; failures then print the row's texts instead of raw
// bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.rank << " " << row.name << " " << row.time;
}

// Keeps the order of the entries, which matters because the screen ranks by position and not by
// time.
ChallengeFinishedScreen::Highscores Scores(std::vector<std::pair<std::string, float>> entries) {
    auto list = std::make_shared<std::vector<std::shared_ptr<GroupResult>>>();
    for (auto& [name, time] : entries) {
        list->push_back(std::make_shared<GroupResult>(name, time));
    }
    return list;
}

class ChallengeFinishedScreenTest : public ::testing::Test {
protected:
    // The screen has to be built before the fixture starts the scene.
    ChallengeFinishedScreenTest() {
        screen = &ResultScreenBuilder::BuildChallengeFinishedScreen(*fixture.canvas);
        fixture.Start();
    }

    // The path continues below the screen. This lookup starts at the screen's name, whereas
    // IsActive needs the full path from "Canvas".
    const std::string& Label(const std::string& path) const {
        return fixture.Widget<Engine::UI::Text>("ChallengeFinishedScreen/" + path).text();
    }
    bool IsActive(const std::string& path) const {
        return fixture.IsActive("Canvas/ChallengeFinishedScreen/" + path);
    }
    // The rows under the list in hierarchy order, the template row excepted,
    // once the frame's destruction has run.
    std::vector<Row> Rows() {
        // Replaced rows leave the hierarchy only when a frame runs. Counted earlier, they would
        // appear next to the new ones.
        fixture.RunFrames(1);
        const Engine::GameObject& list =
            *fixture.scene->Find("Canvas/ChallengeFinishedScreen/Highscores");
        std::vector<Row> rows;
        for (std::size_t i = 0; i < list.ChildCount(); ++i) {
            const Engine::GameObject& child = list.GetChild(i);
            const auto* row = child.GetComponent<GroupResultWidget>();
            // Other children of the list have no such widget, and the template has one but stands
            // for no result.
            if (row == nullptr || row == screen->groupResultWidgetTemplate.Get()) {
                continue;
            }
            EXPECT_TRUE(child.activeSelf()) << child.name();
            rows.push_back({row->groupIndexText->text(), row->groupNameText->text(),
                            row->completionTimeText->text()});
        }
        // The hierarchy and the screen's own list must agree; a row that was dropped from the list
        // but not destroyed would make them differ.
        EXPECT_EQ(rows.size(), screen->GroupResultWidgets().size());
        EXPECT_FALSE(screen->groupResultWidgetTemplate->gameObject().activeSelf());
        return rows;
    }

    ScreenSceneFixture fixture;
    ChallengeFinishedScreen* screen{nullptr};
    int homeCount{0};
};

// The tests below reach widgets both through the screen's links and by path; this one ensures that
// the two lead to the same objects.
TEST_F(ChallengeFinishedScreenTest, BuilderLinksTheWidgets) {
    EXPECT_EQ(ChallengeFinishedScreen::Instance(), screen);
    EXPECT_EQ(screen->successContainer.Get(),
              fixture.scene->Find("Canvas/ChallengeFinishedScreen/Success"));
    EXPECT_EQ(screen->failContainer.Get(),
              fixture.scene->Find("Canvas/ChallengeFinishedScreen/Fail"));
    EXPECT_EQ(screen->groupResultWidgetTemplate->gameObject().HierarchyPath(),
              "Canvas/ChallengeFinishedScreen/Highscores/GroupResultWidget");
    EXPECT_EQ(screen->sizePercentage, "167%");
    EXPECT_TRUE(screen->GroupResultWidgets().empty());
}

TEST_F(ChallengeFinishedScreenTest, SuccessVersionShowsTheGroupsTime) {
    // 462 s is 7 * 60 + 42, and 3725 s is 3600 + 2 * 60 + 5, where the hours field appears. 59.999
    // must stay 00:59.99 and not round up to a full minute, and a value that is no number becomes
    // dashes.
    const std::vector<std::pair<float, std::string>> cases{
        {462.0F, "07:42.00"},
        {3725.0F, "01:02:05.00"},
        {59.999F, "00:59.99"},
        {0.0F, "00:00.00"},
        {std::numeric_limits<float>::quiet_NaN(), "--:--.--"}};
    // The screen is not hidden between cases, so this also covers a new time replacing the one on
    // show.
    for (const auto& [time, expected] : cases) {
        SCOPED_TRACE(expected);
        screen->ActivateSuccessVersion(time, Scores({}), [this] { ++homeCount; });
        EXPECT_TRUE(screen->IsShowing());
        EXPECT_TRUE(IsActive("Success"));
        EXPECT_FALSE(IsActive("Fail"));
        EXPECT_EQ(Label("Success/SuccessText"), expected);
    }
}

TEST_F(ChallengeFinishedScreenTest, FailedVersionShowsTheFlagsLeftInLargerType) {
    screen->ActivateFailedVersion(2, Scores({}), [this] { ++homeCount; });
    EXPECT_TRUE(screen->IsShowing());
    EXPECT_FALSE(IsActive("Success"));
    EXPECT_TRUE(IsActive("Fail"));
    EXPECT_EQ(Label("Fail/FailText"), "There were <size=167%>2</size> flags left!");
    const auto* label = screen->failText.Get();
    // The label's text keeps the size tag, while the display text is what remains once the markup
    // is taken out.
    EXPECT_EQ(label->DisplayText(), "There were 2 flags left!");

    // Changed after the first showing, so the size must be read at each activation and not stored
    // once.
    screen->sizePercentage = "200%";
    screen->ActivateFailedVersion(17, Scores({}), {});
    EXPECT_EQ(Label("Fail/FailText"), "There were <size=200%>17</size> flags left!");

    // Back to success: the fail panel goes.
    screen->ActivateSuccessVersion(10.0F, Scores({}), {});
    EXPECT_TRUE(IsActive("Success"));
    EXPECT_FALSE(IsActive("Fail"));
}

TEST_F(ChallengeFinishedScreenTest, HomeButtonInvokesTheLatestCallback) {
    auto& home = fixture.Widget<Engine::UI::Button>("ChallengeFinishedScreen/HomeButton");
    int firstCount = 0;
    // The scores are null here: the button must work without a highscore list too.
    screen->ActivateFailedVersion(1, nullptr, [&] { ++firstCount; });
    screen->ActivateSuccessVersion(1.0F, nullptr, [this] { ++homeCount; });
    ASSERT_TRUE(home.Click());
    EXPECT_EQ(homeCount, 1);
    EXPECT_EQ(firstCount, 0);
    // An empty callback replaces the earlier one as well. The click still counts as a click but
    // calls nothing, so homeCount stays at 1.
    screen->ActivateSuccessVersion(1.0F, nullptr, nullptr);
    ASSERT_TRUE(home.Click());
    EXPECT_EQ(homeCount, 1);
}

// Ranked in the server's order (not sorted here); times cut to hundredths.
TEST_F(ChallengeFinishedScreenTest, HighscoreRowsInTheGivenOrder) {
    screen->ActivateSuccessVersion(
        100.0F, Scores({{"Slow Steps", 3725.5F}, {"Fast Feet", 59.999F}, {"Mid Pack", 462.25F}}),
        {});
    // The slowest group stays first with rank 1. 3725.5 s gives 01:02:05.50, and 462.25 s is 7 *
    // 60 + 42.25.
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1.", "Slow Steps", "01:02:05.50"},
                                        {"2.", "Fast Feet", "00:59.99"},
                                        {"3.", "Mid Pack", "07:42.25"}}));
    // Addressable by rank.
    EXPECT_TRUE(IsActive("Highscores/GroupResultWidget1"));
    // Names count from 1 like the ranks, while GroupResultWidgets counts from 0.
    EXPECT_TRUE(IsActive("Highscores/GroupResultWidget3"));
    // Stacked downwards, one row apart.
    const auto& rows = screen->GroupResultWidgets();
    const float first = rows[0]->GetComponent<Engine::UI::RectTransform>()->ReferenceRect().Y;
    const float second = rows[1]->GetComponent<Engine::UI::RectTransform>()->ReferenceRect().Y;
    // Y grows upwards, so the second row has the smaller value.
    EXPECT_LT(second, first);
}

TEST_F(ChallengeFinishedScreenTest, ShowingAgainReplacesEveryRow) {
    screen->ActivateSuccessVersion(1.0F, Scores({{"a", 1.0F}, {"b", 2.0F}, {"c", 3.0F}}), {});
    // Besides checking the count, Rows runs a frame, so the three rows are settled before they are
    // replaced.
    ASSERT_EQ(Rows().size(), 3U);
    // The other version of the screen on purpose: both fill the same list, so a failed game must
    // also clear the rows of a success. Ranks start at 1 again.
    screen->ActivateFailedVersion(3, Scores({{"d", 4.0F}}), {});
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1.", "d", "00:04.00"}}));
}

TEST_F(ChallengeFinishedScreenTest, EmptyOrMissingListsLeaveNoRows) {
    screen->ActivateSuccessVersion(1.0F, Scores({{"a", 1.0F}}), {});
    ASSERT_EQ(Rows().size(), 1U);
    screen->ShowHighscores(Scores({}));
    EXPECT_TRUE(Rows().empty());
    screen->ShowHighscores(Scores({{"a", 1.0F}}));
    // No frame has run since the row was added, so a row must also go when it is dropped in the
    // frame that created it.
    screen->ShowHighscores(nullptr);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(ChallengeFinishedScreenTest, GroupNamesAreDrawnAsWrittenNotAsMarkup) {
    // Nested, unclosed and stray tags together, so that a partial markup parser would be noticed
    // as well.
    const std::string name = "<size=500><color=#FF0000>Big</color></b>";
    screen->ShowHighscores(Scores({{name, 1.0F}}));
    const Engine::UI::Text& label = *screen->GroupResultWidgets()[0]->groupNameText;
    const auto runs = label.Runs();
    // Markup that took effect would split the text into several runs or shorten it. One run with
    // the full name means that it was left alone.
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].Text, name);
    // A size tag that was honoured would turn the base size of 10 into something larger.
    EXPECT_EQ(runs[0].FontSize(10.0F), 10.0F);
}

// One bad entry from the server costs only its own time text.
TEST_F(ChallengeFinishedScreenTest, RowsWithoutANameOrANumberStillShow) {
    auto list = Scores({{"a", std::numeric_limits<float>::infinity()}});
    list->push_back(std::make_shared<GroupResult>());
    // The name is absent here and not merely empty; the row must still appear, with an empty text,
    // rank 2 and its own time.
    list->back()->GroupName.reset();
    list->back()->TotalTimeSeconds = 5.0F;
    screen->ShowHighscores(list);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1.", "a", "--:--.--"}, {"2.", "", "00:05.00"}}));
}

TEST_F(ChallengeFinishedScreenTest, ManyRowsFitTheListAndTheOwnGroupIsMarked) {
    GroupInformationPacket info;
    info.DisplayName = "Runners";
    info.GroupKey = "K3Y9";
    // The own group comes from a GroupConnection in the scene, so it has to exist before the rows
    // are shown. A highscore entry made by Scores carries just a name and a time, so the name is
    // what identifies the own row.
    fixture.scene->CreateGameObject("GroupConnection")
        .AddComponent<GroupConnection>()
        .SetGroup(std::make_shared<Group>(info));
    std::vector<std::pair<std::string, float>> entries;
    for (int i = 1; i <= 14; ++i) {
        // Entry 5 is the own group with 60 * 5 = 300 s, the time that the success version is shown
        // with below.
        entries.emplace_back(i == 5 ? "Runners" : "Team " + std::to_string(i), 60.0F * i);
    }
    screen->ActivateSuccessVersion(300.0F, Scores(entries), {});
    ASSERT_EQ(Rows().size(), 14U);

    const Engine::Rect list = fixture.scene->Find("Canvas/ChallengeFinishedScreen/Highscores")
                                  ->GetComponent<Engine::UI::RectTransform>()
                                  ->ReferenceRect();
    // Otherwise the colour check below could not tell the own row from others.
    ASSERT_NE(screen->GroupResultWidgets()[0]->ownGroupColor,
              screen->GroupResultWidgets()[0]->rowColor);
    for (const auto& row : screen->GroupResultWidgets()) {
        const Engine::Rect rect = row->GetComponent<Engine::UI::RectTransform>()->ReferenceRect();
        // The small margin absorbs rounding in the float layout; a row that really overflows the
        // list exceeds it.
        EXPECT_GE(rect.YMin(), list.YMin() - 0.01F) << row->groupNameText->text();
        EXPECT_LE(rect.YMax(), list.YMax() + 0.01F) << row->groupNameText->text();
        const bool isOwn = row->groupNameText->text() == "Runners";
        EXPECT_EQ(row->rowPanel->BackgroundColor, isOwn ? row->ownGroupColor : row->rowColor)
            << row->groupNameText->text();
    }
    // The badge of rank 1 stands out from that of rank 4.
    EXPECT_NE(screen->GroupResultWidgets()[0]->rankBadge->BackgroundColor,
              screen->GroupResultWidgets()[3]->rankBadge->BackgroundColor);
}

using NorvanePacketLibrary::Packets::GroupMemberFinishedPacket;
using NorvanePacketLibrary::Packets::UpdateGroupSizePacket;
using NorvanePacketLibrary::Packets::Objects::PlayerRunResult;

// The group "Runners": Ann (1, this player), Ben (2) and another Ben (3);
// Ann removed 3 flags in two runs, the first Ben 2, the second none yet;
// Cat (4) ran once, removed 1 and left.
std::shared_ptr<Group> PlayedGroup() {
    GroupInformationPacket info;
    info.DisplayName = "Runners";
    info.GroupKey = "K3Y9";
    info.LocalPlayerIdentifier = 1;
    info.PlayerData = std::make_shared<
        NorvanePacketLibrary::Packets::List<GroupInformationPacket::PlayerModel>>();
    // Counts up with the loop, so the members get the start positions 1 to 4 in the order they are
    // listed.
    int start = 1;
    for (const auto& [name, id] : {std::pair{"Ann", 1}, {"Ben", 2}, {"Ben", 3}, {"Cat", 4}}) {
        info.PlayerData->push_back(std::make_shared<GroupInformationPacket::PlayerModel>(
            name, static_cast<std::uint16_t>(id), static_cast<std::uint16_t>(start++),
            NorvanePacketLibrary::Packets::PlayerState::Ready));
    }
    auto group = std::make_shared<Group>(info);
    // Ann's two runs are kept apart by the others' runs, so totals must add up per member: 2 + 1 =
    // 3 flags and 20 + 15.5 = 35.5 s. The second Ben has no entry and stays at zero.
    for (const auto& [id, removed, time] :
         {std::tuple{1, 2, 20.0F}, {2, 2, 30.0F}, {4, 1, 40.0F}, {1, 1, 15.5F}}) {
        group->UpdatePlayerInfo(id, NorvanePacketLibrary::Packets::PlayerState::Running, 4);
        group->NotifyPlayerFinish(GroupMemberFinishedPacket(
            static_cast<std::uint16_t>(id), static_cast<std::uint8_t>(removed), time));
    }
    // Cat leaves after her run, so the tests can see that a member's totals outlast the
    // membership.
    group->UpdateGroupSize(UpdateGroupSizePacket("Cat", 4, 4, true));
    // A rejoin's new picture of the group keeps what was counted.
    auto rejoined = std::make_shared<Group>(info);
    // The group is rebuilt from the same info, which still lists Cat, so her leaving is repeated
    // before the totals are carried over.
    rejoined->UpdateGroupSize(UpdateGroupSizePacket("Cat", 4, 4, true));
    rejoined->KeepTotalsOf(*group);
    return rejoined;
}

// Total time and run count are set separately, which allows a member with no runs, such as the
// second Ben.
std::shared_ptr<PlayerRunResult> Result(const char* name, float total, std::uint16_t runs) {
    auto result = std::make_shared<PlayerRunResult>(name);
    result->TotalRunTime = total;
    result->RunCount = runs;
    return result;
}

// Writes a line as name, flags, time in whole hundredths and " you" for the local player, with "-"
// for an absent value. Ann with 3 flags and 35.25 s becomes "Ann 3 3525 you".
std::string Line(const ChallengeFinishedScreen::MemberResult& line) {
    return line.Name + " " + (line.Flags ? std::to_string(*line.Flags) : "-") + " " +
           (line.Time ? std::to_string(static_cast<int>(*line.Time * 100.0F)) : "-") +
           (line.IsLocal ? " you" : "");
}

TEST(MemberResultsTest, TheServersNamesAndTimesWithTheClientsFlagsMatchedByName) {
    const auto group = PlayedGroup();
    auto results = std::make_shared<NorvanePacketLibrary::Packets::List<PlayerRunResult>>();
    // The server's times win; a name it lists twice takes the client's
    // members in turn; one the client never knew has no flags.
    for (auto result : {Result("Ann", 35.25F, 2), Result("Ben", 30.0F, 1), Result("Ben", 0.0F, 0),
                        Result("Cat", 40.0F, 1), Result("Dan", 12.0F, 1),
                        Result("Eve", std::numeric_limits<float>::infinity(), 1)}) {
        results->push_back(result);
    }
    // A null entry must be passed over: seven entries go in and six lines are expected.
    results->push_back(nullptr);
    std::vector<std::string> lines;
    for (const auto& line : ChallengeFinishedScreen::MemberResults(results, group.get())) {
        lines.push_back(Line(line));
    }
    // Ann's time is the server's 35.25 and not the client's 35.5, but her 3 flags come from the
    // client. The Bens are matched in order, so the first gets 2 flags and the second 0, with no
    // time as he never ran. Dan is unknown to the client and has a time but no flags; Eve's
    // infinite time is treated as none.
    EXPECT_EQ(lines, (std::vector<std::string>{"Ann 3 3525 you", "Ben 2 3000", "Ben 0 -",
                                               "Cat 1 4000", "Dan - 1200", "Eve - -"}));

    // Without the server's list: the client's own count of its members.
    lines.clear();
    for (const auto& line : ChallengeFinishedScreen::MemberResults(nullptr, group.get())) {
        lines.push_back(Line(line));
    }
    // Here Ann's time is the client's own sum, 20 + 15.5 = 35.5 s. Cat is still listed although
    // she left.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Ann 3 3550 you", "Ben 2 3000", "Ben 0 -", "Cat 1 4000"}));
    // With neither source there is nothing to list, and null must be accepted for both.
    EXPECT_TRUE(ChallengeFinishedScreen::MemberResults(nullptr, nullptr).empty());
}

TEST_F(ChallengeFinishedScreenTest, MembersAndTheGroupsFlagsShowInTheResultsTimeFormat) {
    screen->ShowGroupFlags(12, 12);
    // Set before the activation below, which must leave the member lines as they are. The second
    // member has neither flags nor time and is not marked as local.
    screen->ShowMembers({{"Ann", 7, 95.5F, true}, {"<b>Ben</b>", std::nullopt, std::nullopt}});
    screen->ActivateSuccessVersion(295.58F, Scores({}), [] {});
    EXPECT_EQ(Label("GroupFlagsText"), "12/12");
    EXPECT_EQ(Label("MembersCard/Member0/NameText"), "Ann");
    EXPECT_EQ(Label("MembersCard/Member0/FlagsText"), "7");
    EXPECT_EQ(Label("MembersCard/Member0/TimeText"), "01:35.50");
    // The tags must arrive in the label unchanged, as with group names.
    EXPECT_EQ(Label("MembersCard/Member1/NameText"), "<b>Ben</b>");
    EXPECT_EQ(Label("MembersCard/Member1/FlagsText"), "-");
    EXPECT_EQ(Label("MembersCard/Member1/TimeText"), "-");
    // Lines beyond the members given stay hidden.
    EXPECT_FALSE(IsActive("MembersCard/Member2"));
    // As a float, 295.58 is stored slightly below that value, near 295.57999, so plainly cutting
    // off after the hundredths would show 04:55.57. The expected text asks for the time as it was
    // written: 4 * 60 + 55.58.
    EXPECT_EQ(Label("Success/SuccessText"), "04:55.58");

    // A second game's results leave no line of the first behind.
    screen->ShowMembers({{"Cat", 1, 10.0F}});
    EXPECT_EQ(Label("MembersCard/Member0/NameText"), "Cat");
    // The list shrank from two members to one, so the second line must be switched off and not
    // just left unwritten.
    EXPECT_FALSE(IsActive("MembersCard/Member1"));
}

} // namespace
} // namespace ScreensTests

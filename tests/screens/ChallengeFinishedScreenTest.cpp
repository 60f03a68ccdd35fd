#include "screens/ChallengeFinishedScreen.h"

#include "ScreensTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "group/Group.h"
#include "group/GroupConnection.h"
#include "protocol/objects/GroupResult.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "screens/GroupResultWidget.h"
#include "screens/ResultScreenBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ScreensTests {
namespace {

using NorvanePacketLibrary::Packets::GroupInformationPacket;
using NorvanePacketLibrary::Packets::Objects::GroupResult;
using UI::Widgets::GroupResultWidget;

struct Row {
    std::string rank;
    std::string name;
    std::string time;
    friend bool operator==(const Row&, const Row&) = default;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.rank << " " << row.name << " " << row.time;
}

ChallengeFinishedScreen::Highscores Scores(std::vector<std::pair<std::string, float>> entries) {
    auto list = std::make_shared<std::vector<std::shared_ptr<GroupResult>>>();
    for (auto& [name, time] : entries) {
        list->push_back(std::make_shared<GroupResult>(name, time));
    }
    return list;
}

class ChallengeFinishedScreenTest : public ::testing::Test {
protected:
    ChallengeFinishedScreenTest() {
        screen = &ResultScreenBuilder::BuildChallengeFinishedScreen(*fixture.canvas);
        fixture.Start();
    }

    const std::string& Label(const std::string& path) const {
        return fixture.Widget<Engine::UI::Text>("ChallengeFinishedScreen/" + path).text();
    }
    bool IsActive(const std::string& path) const {
        return fixture.IsActive("Canvas/ChallengeFinishedScreen/" + path);
    }
    // The rows under the list in hierarchy order, the template row excepted,
    // once the frame's destruction has run.
    std::vector<Row> Rows() {
        fixture.RunFrames(1);
        const Engine::GameObject& list =
            *fixture.scene->Find("Canvas/ChallengeFinishedScreen/Highscores");
        std::vector<Row> rows;
        for (std::size_t i = 0; i < list.ChildCount(); ++i) {
            const Engine::GameObject& child = list.GetChild(i);
            const auto* row = child.GetComponent<GroupResultWidget>();
            if (row == nullptr || row == screen->groupResultWidgetTemplate.Get()) {
                continue;
            }
            EXPECT_TRUE(child.activeSelf()) << child.name();
            rows.push_back({row->groupIndexText->text(), row->groupNameText->text(),
                            row->completionTimeText->text()});
        }
        EXPECT_EQ(rows.size(), screen->GroupResultWidgets().size());
        EXPECT_FALSE(screen->groupResultWidgetTemplate->gameObject().activeSelf());
        return rows;
    }

    ScreenSceneFixture fixture;
    ChallengeFinishedScreen* screen{nullptr};
    int homeCount{0};
};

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
    const std::vector<std::pair<float, std::string>> cases{
        {462.0F, "07:42"},
        {3725.0F, "01:02:05"},
        {59.999F, "00:59"},
        {0.0F, "00:00"},
        {std::numeric_limits<float>::quiet_NaN(), "--:--"}};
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
    EXPECT_EQ(label->DisplayText(), "There were 2 flags left!");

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
    screen->ActivateFailedVersion(1, nullptr, [&] { ++firstCount; });
    screen->ActivateSuccessVersion(1.0F, nullptr, [this] { ++homeCount; });
    ASSERT_TRUE(home.Click());
    EXPECT_EQ(homeCount, 1);
    EXPECT_EQ(firstCount, 0);
    screen->ActivateSuccessVersion(1.0F, nullptr, nullptr);
    ASSERT_TRUE(home.Click());
    EXPECT_EQ(homeCount, 1);
}

// Ranked in the server's order (not sorted here); times cut to hundredths.
TEST_F(ChallengeFinishedScreenTest, HighscoreRowsInTheGivenOrder) {
    screen->ActivateSuccessVersion(
        100.0F, Scores({{"Slow Steps", 3725.5F}, {"Fast Feet", 59.999F}, {"Mid Pack", 462.25F}}),
        {});
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1.", "Slow Steps", "01:02:05.50"},
                                        {"2.", "Fast Feet", "00:59.99"},
                                        {"3.", "Mid Pack", "07:42.25"}}));
    // Addressable by rank.
    EXPECT_TRUE(IsActive("Highscores/GroupResultWidget1"));
    EXPECT_TRUE(IsActive("Highscores/GroupResultWidget3"));
    // Stacked downwards, one row apart.
    const auto& rows = screen->GroupResultWidgets();
    const float first = rows[0]->GetComponent<Engine::UI::RectTransform>()->ReferenceRect().Y;
    const float second = rows[1]->GetComponent<Engine::UI::RectTransform>()->ReferenceRect().Y;
    EXPECT_LT(second, first);
}

TEST_F(ChallengeFinishedScreenTest, ShowingAgainReplacesEveryRow) {
    screen->ActivateSuccessVersion(1.0F, Scores({{"a", 1.0F}, {"b", 2.0F}, {"c", 3.0F}}), {});
    ASSERT_EQ(Rows().size(), 3U);
    screen->ActivateFailedVersion(3, Scores({{"d", 4.0F}}), {});
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1.", "d", "00:04.00"}}));
}

TEST_F(ChallengeFinishedScreenTest, EmptyOrMissingListsLeaveNoRows) {
    screen->ActivateSuccessVersion(1.0F, Scores({{"a", 1.0F}}), {});
    ASSERT_EQ(Rows().size(), 1U);
    screen->ShowHighscores(Scores({}));
    EXPECT_TRUE(Rows().empty());
    screen->ShowHighscores(Scores({{"a", 1.0F}}));
    screen->ShowHighscores(nullptr);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(ChallengeFinishedScreenTest, GroupNamesAreDrawnAsWrittenNotAsMarkup) {
    const std::string name = "<size=500><color=#FF0000>Big</color></b>";
    screen->ShowHighscores(Scores({{name, 1.0F}}));
    const Engine::UI::Text& label = *screen->GroupResultWidgets()[0]->groupNameText;
    const auto runs = label.Runs();
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].Text, name);
    EXPECT_EQ(runs[0].FontSize(10.0F), 10.0F);
}

// One bad entry from the server costs only its own time text.
TEST_F(ChallengeFinishedScreenTest, RowsWithoutANameOrANumberStillShow) {
    auto list = Scores({{"a", std::numeric_limits<float>::infinity()}});
    list->push_back(std::make_shared<GroupResult>());
    list->back()->GroupName.reset();
    list->back()->TotalTimeSeconds = 5.0F;
    screen->ShowHighscores(list);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1.", "a", "--:--.--"}, {"2.", "", "00:05.00"}}));
}

TEST_F(ChallengeFinishedScreenTest, ManyRowsFitTheListAndTheOwnGroupIsMarked) {
    GroupInformationPacket info;
    info.DisplayName = "Runners";
    info.GroupKey = "K3Y9";
    fixture.scene->CreateGameObject("GroupConnection")
        .AddComponent<GroupConnection>()
        .SetGroup(std::make_shared<Group>(info));
    std::vector<std::pair<std::string, float>> entries;
    for (int i = 1; i <= 14; ++i) {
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
        EXPECT_GE(rect.YMin(), list.YMin() - 0.01F) << row->groupNameText->text();
        EXPECT_LE(rect.YMax(), list.YMax() + 0.01F) << row->groupNameText->text();
        const bool isOwn = row->groupNameText->text() == "Runners";
        EXPECT_EQ(row->rowPanel->BackgroundColor, isOwn ? row->ownGroupColor : row->rowColor)
            << row->groupNameText->text();
    }
    EXPECT_NE(screen->GroupResultWidgets()[0]->rankBadge->BackgroundColor,
              screen->GroupResultWidgets()[3]->rankBadge->BackgroundColor);
}

} // namespace
} // namespace ScreensTests

/*
 * Checks the texts and buttons of the home screen. Activate takes the join and create callbacks,
 * shows the stored user name and puts a loading text where the event goes, which
 * SetFutureEventInfo or SetActiveEventInfo then replaces with a sentence. That sentence holds the
 * name and time in the bold, coloured form that GetEventNameText and GetTimeText return, so the
 * fixture sets the colour codes before the tests ask for text.
 */
#include "screens/HomeScreen.h"

#include "ScreensTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "screens/ScreenBuilder.h"
#include "support/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ScreensTests {
namespace {

using namespace std::chrono_literals;
using Support::TimeSpan;

class HomeScreenTest : public ::testing::Test {
protected:
    HomeScreenTest() {
        fixture.prefs.SetString("username", "Kim");
        screen = &ScreenBuilder::BuildHomeScreen(*fixture.canvas);
        screen->challengeHoursColorCode = "#FFAA00";
        screen->eventNameColorCode = "#00AAFF";
        fixture.Start();
    }

    Engine::UI::Text& Label(const std::string& child) const {
        return fixture.Widget<Engine::UI::Text>("HomeScreen/" + child);
    }
    bool Click(const std::string& child) const {
        return fixture.Widget<Engine::UI::Button>("HomeScreen/" + child).Click();
    }

    ScreenSceneFixture fixture;
    HomeScreen* screen{nullptr};
};

TEST_F(HomeScreenTest, ActivateShowsTheNameAndTheLoadingTextAndButtonsCallBack) {
    std::vector<std::string> calls;
    // Stale text, so the check below proves that Activate overwrites it.
    Label("ChallengeInfoText").SetText("an older event");
    screen->Activate([&] { calls.push_back("join"); }, [&] { calls.push_back("create"); });
    EXPECT_TRUE(screen->IsShowing());
    EXPECT_EQ(Label("NameText").text(), "Kim");
    EXPECT_EQ(Label("ChallengeInfoText").text(), "Loading event data...");
    EXPECT_TRUE(Click("JoinGroupButton"));
    EXPECT_TRUE(Click("CreateGroupButton"));
    EXPECT_EQ(calls, (std::vector<std::string>{"join", "create"}));
}

TEST_F(HomeScreenTest, ButtonsWithoutCallbacksDoNothing) {
    // An earlier activation's callbacks must not survive one without them.
    std::vector<std::string> calls;
    screen->Activate([&] { calls.push_back("join"); }, [&] { calls.push_back("create"); });
    screen->Activate(nullptr, nullptr);
    // Emptied after the activations, so the entries checked below can come only from the clicks.
    fixture.capture->Clear();
    // The click is still accepted without a callback: the button stays usable and nothing runs.
    EXPECT_TRUE(Click("JoinGroupButton"));
    EXPECT_TRUE(Click("CreateGroupButton"));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(screen->IsShowing());
    EXPECT_TRUE(fixture.capture->Entries().empty());
}

TEST_F(HomeScreenTest, TimeTextIsWholeHoursAndMinutesInTheHoursColour) {
    // Hours do not wrap into days, so two days and three hours read 51:00, and seconds are
    // dropped, not rounded. For -30 min, the hours are floor(-0.5) = -1 and the minutes the
    // remainder -30.
    const std::vector<std::pair<TimeSpan, std::string>> cases{
        {TimeSpan{0}, "00:00"}, {59min, "00:59"},        {59min + 59s + 900ms, "00:59"},
        {5h + 7min, "05:07"},   {24h * 2 + 3h, "51:00"}, {100h + 5min, "100:05"},
        {-30min, "-1:-30"}, // an event that has ended: hours round down, minutes keep the sign
    };
    for (const auto& [span, text] : cases) {
        EXPECT_EQ(screen->GetTimeText(span), "<color=#FFAA00><b>" + text + "h</b></color>") << text;
    }
}

TEST_F(HomeScreenTest, EventNameIsCapitalisedInBoldAndTheNameColour) {
    // The Ö takes two bytes in UTF-8, so changing case byte by byte as in ASCII would miss it. An
    // empty or absent name still gets its tags, with nothing between them.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases{
        {"spring run", "Spring run"}, {"Ölympia", "Ölympia"}, {"ölympia", "Ölympia"}, {"", ""},
        {std::nullopt, ""},
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(screen->GetEventNameText(name), "<color=#00AAFF><b>" + shown + "</b></color>")
            << shown;
    }
}

TEST_F(HomeScreenTest, NamesAreDrawnAsWrittenNotAsMarkup) {
    const std::string hostile = "<size=500><color=#FF0000>Big</color></b>";
    Persistence::SetUsername(hostile);
    screen->Activate({}, {});
    // The name starts with a bracket, so capitalising leaves it as it is and the checks can
    // compare it whole.
    screen->SetActiveEventInfo(hostile, 1h);
    const auto& name = fixture.Widget<Engine::UI::Text>("HomeScreen/NameText");
    // One run holding the whole string means no tag in it was taken as styling.
    ASSERT_EQ(name.Runs().size(), 1U);
    EXPECT_EQ(name.Runs()[0].Text, hostile);
    // The event's name keeps the label's own bold colour around it, and the
    // rest of the sentence is not restyled.
    const auto& info = fixture.Widget<Engine::UI::Text>("HomeScreen/ChallengeInfoText");
    EXPECT_EQ(info.DisplayText(),
              "Event " + hostile + " has started!\n01:00h until the event ends");
    for (const Engine::RichTextRun& run : info.Runs()) {
        EXPECT_EQ(run.FontSize(10.0F), 10.0F) << run.Text;
    }
}

// The date is day/month/year of the value as passed, whatever the device's
// culture and zone.
TEST_F(HomeScreenTest, FutureEventPrintsTheStartDateDayFirstWithoutLeadingZeros) {
    // At 23:30 UTC it is already 6 March in a zone nine hours ahead, such as the one set below, so
    // a conversion to local time would print 6/3/2021.
    const Support::DateTime start =
        Support::DateTime::FromCivil(2021, 3, 5, 23, 30, 0, 0, Support::DateTimeKind::Utc);
    for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(locale);
        Engine::Culture::SetCurrent(Engine::Culture::FromLocaleName(locale));
        // POSIX writes the offset with the sign turned round: JST-9 is nine hours ahead of UTC.
        TimeZoneScope zone("JST-9");
        screen->SetFutureEventInfo("spring run", start, 26h + 3min);
        EXPECT_EQ(
            Label("ChallengeInfoText").text(),
            "No active event. Next event=\n<color=#00AAFF><b>Spring run</b></color> on: 5/3/2021\n"
            "<color=#FFAA00><b>26:03h</b></color> until the event starts!");
    }
}

TEST_F(HomeScreenTest, ActiveEventShowsTheTimeUntilItsEnd) {
    screen->SetActiveEventInfo("summer run", 1h + 30min);
    EXPECT_EQ(Label("ChallengeInfoText").text(),
              "Event <color=#00AAFF><b>Summer run</b></color> has started!\n"
              "<color=#FFAA00><b>01:30h</b></color> until the event ends");
    // Five minutes past the end: the hours are floor(-5 / 60) = -1 and the minutes -5, with no
    // zero added because the sign already fills the second place.
    screen->SetActiveEventInfo(std::nullopt, -5min);
    EXPECT_EQ(Label("ChallengeInfoText").text(),
              "Event <color=#00AAFF><b></b></color> has started!\n"
              "<color=#FFAA00><b>-1:-5h</b></color> until the event ends");
}

} // namespace
} // namespace ScreensTests

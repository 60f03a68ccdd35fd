/*
 * Builds the create, join and game info screens with the warning overlay on one canvas, then
 * drives them through button clicks and field edits as a player would. A shared fixture records
 * what the screens hand to their callbacks as strings in one list, so a test can compare both the
 * order and the arguments of the calls. Event lists come from small helpers that make events
 * running around the current time or long past. Locale and time zone are set before the event list
 * is given, because the option texts depend on them.
 */
#include "ScreensTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "protocol/packets/EventDurationPacket.h"
#include "screens/CreateGroupScreen.h"
#include "screens/GameInfoScreen.h"
#include "screens/IGroupConnectionScreen.h"
#include "screens/JoinGroupScreen.h"
#include "screens/ScreenBuilder.h"
#include "screens/WarningOverlay.h"
#include "support/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ScreensTests {
namespace {

using namespace std::chrono_literals;
using NorvanePacketLibrary::Packets::EventDurationPacket;
using Support::DateTime;
using Support::DateTimeKind;

// The default hour is noon, so Utc(2020, 4, 12) is 12:00 UTC on that day; minutes and smaller
// parts are zero.
DateTime Utc(int year, int month, int day, int hour = 12) {
    return DateTime::FromCivil(year, month, day, hour, 0, 0, 0, DateTimeKind::Utc);
}

// Takes the name by value and moves it on, so callers can pass a literal or give up their own
// string.
std::shared_ptr<EventDurationPacket> Event(std::int32_t id, std::string name, DateTime start,
                                           DateTime end) {
    return std::make_shared<EventDurationPacket>(id, std::move(name), start, end);
}

// An event that runs now, or one that ended long ago.
std::shared_ptr<EventDurationPacket> Running(std::int32_t id, std::string name) {
    // The clock is read once so both ends are measured from the same instant. The hour on each
    // side keeps the event active even though the screen is given it slightly later.
    const DateTime now = DateTime::UtcNow();
    return Event(id, std::move(name), now - 1h, now + 1h);
}
// Both ends lie in 2020, so such an event counts as a replay, however late the test runs.
std::shared_ptr<EventDurationPacket> Past(std::int32_t id, std::string name) {
    return Event(id, std::move(name), Utc(2020, 4, 12), Utc(2020, 4, 13));
}

// List({}) gives a list that exists but has no entries, which differs from passing nullptr; the
// tests use both.
CreateGroupScreen::EventList List(std::vector<std::shared_ptr<EventDurationPacket>> events) {
    return std::make_shared<std::vector<std::shared_ptr<EventDurationPacket>>>(std::move(events));
}

// The lobby's screens on one canvas, with the warning overlay over them.
class LobbyScreensTest : public ::testing::Test {
protected:
    // The screens and the overlay's texts are in place before Start runs the scene. The warning
    // texts are set to short known strings so that tests don't depend on the default wording.
    LobbyScreensTest() {
        create = &ScreenBuilder::BuildCreateGroupScreen(*fixture.canvas);
        join = &ScreenBuilder::BuildJoinGroupScreen(*fixture.canvas);
        info = &ScreenBuilder::BuildGameInfoScreen(*fixture.canvas);
        overlay = &ScreenBuilder::BuildWarningOverlay(*fixture.canvas);
        overlay->invalidGroupKeyWarning = "invalid key";
        overlay->noSelectedEventWarning = "no event";
        fixture.Start();
    }

    // Paths here begin below the canvas, as in "JoinGroupScreen/JoinButton", without the "Canvas/"
    // prefix.
    template <class T>
    T& Widget(const std::string& path) const {
        return fixture.Widget<T>(path);
    }
    // The result tells whether the button took the click, not whether a callback ran: it is also
    // true for screens activated with empty callbacks.
    bool Click(const std::string& path) const { return Widget<Engine::UI::Button>(path).Click(); }
    const Engine::UI::Text& WarningText() const {
        return Widget<Engine::UI::Text>("WarningOverlay/WarningText");
    }

    // Activates through the interface, as the lobby state does.
    void Activate(IGroupConnectionScreen& screen) {
        // The prefix keeps the two callbacks apart in one list: confirming "AB" records
        // "confirm:AB", and an empty text still leaves "confirm:".
        screen.Activate([this](const std::string& text) { calls.push_back("confirm:" + text); },
                        [this] { calls.push_back("home"); });
    }

    // Declared first, so the scene exists before the constructor body builds the screens into it.
    // The pointers below only refer to screens on its canvas and own nothing.
    ScreenSceneFixture fixture;
    CreateGroupScreen* create{nullptr};
    JoinGroupScreen* join{nullptr};
    GameInfoScreen* info{nullptr};
    WarningOverlay* overlay{nullptr};
    std::vector<std::string> calls;
};

// Compares addresses, so a link to another widget of the same kind would fail even if its contents
// were equal.
TEST_F(LobbyScreensTest, BuildersLinkTheDocumentedWidgets) {
    EXPECT_EQ(create->textField.Get(),
              &Widget<Engine::UI::InputField>("CreateGroupScreen/GroupNameInput"));
    EXPECT_EQ(create->eventDropDown.Get(),
              &Widget<Engine::UI::Dropdown>("CreateGroupScreen/EventDropdown"));
    EXPECT_EQ(join->textField.Get(),
              &Widget<Engine::UI::InputField>("JoinGroupScreen/GroupKeyInput"));
    EXPECT_EQ(CreateGroupScreen::Instance(), create);
    EXPECT_EQ(JoinGroupScreen::Instance(), join);
    EXPECT_EQ(GameInfoScreen::Instance(), info);
}

// The time is passed in, so the limits can be tested exactly: an event ending or starting at that
// very instant is active, while one second outside either end is not.
TEST_F(LobbyScreensTest, CurrentlyActiveIncludesBothEnds) {
    const DateTime now = Utc(2020, 7, 29);
    const std::vector<std::pair<std::shared_ptr<EventDurationPacket>, bool>> cases{
        {Event(1, "ends now", now - 1h, now), true},
        {Event(2, "starts now", now, now + 1h), true},
        {Event(3, "running", now - 1h, now + 1h), true},
        {Event(4, "later", now + 1s, now + 1h), false},
        {Event(5, "ended", now - 1h, now - 1s), false},
    };
    for (const auto& [event, isActive] : cases) {
        EXPECT_EQ(CreateGroupScreen::IsCurrentlyActive(*event, now), isActive) << *event->Name;
    }
}

// The zone is a POSIX TZ string, whose sign is the reverse of the usual one: "JST-9" is nine hours
// ahead of UTC. The 20:00 UTC start therefore falls at 05:00 on the 29th there.
struct OptionCase {
    const char* locale;
    const char* zone;
    std::string date; // of 2020-07-28 20:00 UTC
};

// The start date is the device's local date in the device's short form.
TEST_F(LobbyScreensTest, EventOptionsShowTheLocalStartDateInTheDeviceFormat) {
    const std::vector<OptionCase> cases{
        {"en_GB.UTF-8", "UTC0", "28/07/2020"},  {"de_DE.UTF-8", "UTC0", "28.07.2020"},
        {"en_US.UTF-8", "UTC0", "7/28/2020"},   {"C", "UTC0", "07/28/2020"},
        {"de_DE.UTF-8", "JST-9", "29.07.2020"}, // already the next day in Tokyo
        {"ja_JP.UTF-8", "JST-9", "2020/07/29"},
    };
    for (const OptionCase& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.locale) + " " + testCase.zone);
        // Culture and zone must both be set before SetEvents, so the option text is made under
        // them. The zone object lives for one pass of the loop, and the culture is set anew in
        // each pass.
        Engine::Culture::SetCurrent(Engine::Culture::FromLocaleName(testCase.locale));
        TimeZoneScope zone(testCase.zone);
        create->SetEvents(
            List({Event(1, "Summer run", Utc(2020, 7, 28, 20), Utc(2020, 7, 29, 20))}));
        EXPECT_EQ(create->eventDropDown->options(),
                  std::vector<std::string>{"Replay - Summer run: " + testCase.date});
    }
}

// With active events at indexes 1 and 3 the later one wins, so 3 is selected. With none active the
// selection falls back to index 0.
TEST_F(LobbyScreensTest, TheLastActiveEventIsPreselected) {
    struct Case {
        std::string name;
        CreateGroupScreen::EventList events;
        int selected;
        std::vector<std::string> prefixes;
    };
    const std::vector<Case> cases{
        {"two active",
         List({Past(1, "a"), Running(2, "b"), Past(3, "c"), Running(4, "d"), Past(5, "e")}),
         3,
         {"Replay - a: ", "Active - b: ", "Replay - c: ", "Active - d: ", "Replay - e: "}},
        {"none active", List({Past(1, "a"), Past(2, "b")}), 0, {"Replay - a: ", "Replay - b: "}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Leaves an old selection of 2 behind. The second case expects 0, so it would fail if
        // SetEvents kept the previous value.
        create->eventDropDown->SetOptions({"x", "y", "z"});
        create->eventDropDown->SetValue(2);
        create->SetEvents(testCase.events);
        const auto& options = create->eventDropDown->options();
        ASSERT_EQ(options.size(), testCase.prefixes.size());
        for (std::size_t i = 0; i < options.size(); ++i) {
            EXPECT_TRUE(options[i].starts_with(testCase.prefixes[i])) << options[i];
        }
        EXPECT_EQ(create->eventDropDown->value(), testCase.selected);
        // Compares shared pointers, so the selected event must be the very object at that index,
        // and Events must return the same list that was passed in rather than an equal copy.
        EXPECT_EQ(create->SelectedEvent(),
                  (*testCase.events)[static_cast<std::size_t>(testCase.selected)]);
        EXPECT_EQ(create->Events(), testCase.events);
    }
}

// Covers three ways to have no event: before any list is set, after an empty list and after a null
// list.
TEST_F(LobbyScreensTest, NoEventsMeansNoSelectedEvent) {
    EXPECT_EQ(create->Events(), nullptr);
    EXPECT_EQ(create->SelectedEvent(), nullptr);
    // A filled list comes first so that the empty one has to clear old options and an old
    // selection.
    create->SetEvents(List({Past(1, "a")}));
    create->SetEvents(List({}));
    EXPECT_TRUE(create->eventDropDown->options().empty());
    EXPECT_EQ(create->SelectedEvent(), nullptr);
    create->SetEvents(nullptr);
    EXPECT_EQ(create->SelectedEvent(), nullptr);
}

// The two leading spaces and the one trailing space must reach the callback untouched. Home still
// calls back while the name field is locked.
TEST_F(LobbyScreensTest, CreateLocksTheNameAndHandsItOnAsTyped) {
    create->SetEvents(List({Past(1, "a")}));
    Activate(*create);
    EXPECT_TRUE(create->IsShowing());
    auto& field = Widget<Engine::UI::InputField>("CreateGroupScreen/GroupNameInput");
    ASSERT_TRUE(field.SetTextAsTyped("  Fast Feet "));
    ASSERT_TRUE(Click("CreateGroupScreen/CreateButton"));
    EXPECT_FALSE(field.isInteractable());
    ASSERT_TRUE(Click("CreateGroupScreen/HomeButton"));
    EXPECT_EQ(calls, (std::vector<std::string>{"confirm:  Fast Feet ", "home"}));

    // Activating again unlocks the field and keeps the name and the events.
    Activate(*create);
    EXPECT_TRUE(field.isInteractable());
    EXPECT_EQ(field.text(), "  Fast Feet ");
    EXPECT_EQ(create->eventDropDown->options().size(), 1U);
}

TEST_F(LobbyScreensTest, JoinStoresAndHandsOnTheKeyInCapitals) {
    // The key is written straight to the preferences, past the cache in Persistence, so the cache
    // is cleared before Activate reads the key to fill the field.
    fixture.prefs.SetString("groupKey", "LAST1");
    Persistence::ClearCache();
    Activate(*join);
    auto& field = Widget<Engine::UI::InputField>("JoinGroupScreen/GroupKeyInput");
    EXPECT_EQ(field.text(), "LAST1");
    EXPECT_TRUE(field.isInteractable());
    // Capitals also apply outside ASCII, but "ß" stays as it is, since it has no one-letter
    // capital in the usual mapping. An empty key is handed on and stored as empty.
    const std::vector<std::pair<std::string, std::string>> keys{
        {"#ab12", "#AB12"}, {"äbc-ß1", "ÄBC-ß1"}, {"", ""}};
    for (const auto& [typed, sent] : keys) {
        SCOPED_TRACE(typed);
        calls.clear();
        // The previous round's click locked the field, so it is unlocked by hand; otherwise the
        // locked check below would pass without the click doing anything.
        field.SetInteractable(true);
        field.SetText(typed);
        ASSERT_TRUE(Click("JoinGroupScreen/JoinButton"));
        EXPECT_FALSE(field.isInteractable());
        EXPECT_EQ(calls, std::vector<std::string>{"confirm:" + sent});
        // The first check reads through Persistence and the second reads the preferences
        // themselves, so the key must have been written through and not just cached.
        EXPECT_EQ(Persistence::GroupKey(), sent);
        EXPECT_EQ(fixture.prefs.GetString("groupKey"), sent);
    }
    calls.clear();
    // Home must not confirm the key as well: the list holds "home" alone.
    field.SetInteractable(true);
    ASSERT_TRUE(Click("JoinGroupScreen/HomeButton"));
    EXPECT_EQ(calls, std::vector<std::string>{"home"});
}

// Both screens, through the interface the lobby state holds.
TEST_F(LobbyScreensTest, ReactivateWithWarningShowsItAndUnlocksAndAnEditHidesIt) {
    struct Case {
        std::string name;
        IGroupConnectionScreen* screen;
        std::string fieldPath;
        std::string button;
    };
    for (const Case& testCase :
         {Case{"create", create, "CreateGroupScreen/GroupNameInput",
               "CreateGroupScreen/CreateButton"},
          Case{"join", join, "JoinGroupScreen/GroupKeyInput", "JoinGroupScreen/JoinButton"}}) {
        SCOPED_TRACE(testCase.name);
        Activate(*testCase.screen);
        auto& field = Widget<Engine::UI::InputField>(testCase.fieldPath);
        ASSERT_TRUE(Click(testCase.button));
        // Confirms the lock first, so that the unlocked state below can only come from
        // ReactivateWithWarning. The create screen has no events here and its button locks the
        // field all the same.
        ASSERT_FALSE(field.isInteractable());
        testCase.screen->ReactivateWithWarning(WarningOverlay::Warning::InvalidGroupKey);
        EXPECT_TRUE(field.isInteractable());
        EXPECT_TRUE(WarningText().enabled());
        EXPECT_EQ(WarningText().text(), "invalid key");
        // The edit goes in as typed input, which is what makes the warning disappear.
        ASSERT_TRUE(field.SetTextAsTyped("edited"));
        EXPECT_FALSE(WarningText().enabled());
    }
}

// Empty callbacks are allowed on all three screens: the clicks are still accepted, and the game
// info screen stays up after its button is pressed.
TEST_F(LobbyScreensTest, HandlersWithoutCallbacksDoNothing) {
    create->Activate(nullptr, nullptr);
    EXPECT_TRUE(Click("CreateGroupScreen/CreateButton"));
    EXPECT_TRUE(Click("CreateGroupScreen/HomeButton"));
    join->Activate(nullptr, nullptr);
    EXPECT_TRUE(Click("JoinGroupScreen/JoinButton"));
    EXPECT_TRUE(Click("JoinGroupScreen/HomeButton"));
    info->Activate(nullptr);
    EXPECT_TRUE(Click("GameInfoScreen/ContinueButton"));
    EXPECT_TRUE(info->IsShowing());
}

TEST_F(LobbyScreensTest, GameInfoContinueCallsBackAndMayActivateItAgain) {
    int continued = 0;
    // The lobby activates the screen again from inside the callback when a
    // newer group information arrives; the running callback must survive that.
    std::function<void()> onContinue = [&] {
        // The first click adds 1 and replaces the callback, and the second adds 10, giving 11. If
        // the old callback had stayed in place, the total would be 2.
        ++continued;
        info->Activate([&] { continued += 10; });
    };
    info->Activate(onContinue);
    EXPECT_TRUE(info->IsShowing());
    EXPECT_FALSE(join->IsShowing());
    ASSERT_TRUE(Click("GameInfoScreen/ContinueButton"));
    ASSERT_TRUE(Click("GameInfoScreen/ContinueButton"));
    EXPECT_EQ(continued, 11);
}

} // namespace
} // namespace ScreensTests

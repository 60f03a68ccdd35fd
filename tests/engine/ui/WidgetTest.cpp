/*
 * Tests the button, input field, dropdown, slider and text label on game objects in a small scene.
 * The tests keep two kinds of calls apart: player actions, which a widget refuses when it is not
 * operable, and the game's own setters, which work regardless. Listeners record each notification
 * in a list or counter, so a test can check both the final value and which calls announced a
 * change. Other cases cover limits, clamping and how a label's own style merges with its tags.
 */
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "testkit/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace Engine::UI {
namespace {

using EngineTests::SceneFixture;

// A widget on a child object, so that the parent's active flag can be tested.
template <class Widget>
struct WidgetFixture : SceneFixture {
    // The members are initialised in the order they are declared, and each is made from the one
    // before, so parent, object and widget must keep that order. One frame runs before the test
    // body starts.
    WidgetFixture()
        : parent(scene->CreateGameObject("Canvas"))
        , object(parent.CreateChild("Widget"))
        , widget(object.AddComponent<Widget>()) {
        RunFrames(1);
    }
    GameObject& parent;
    GameObject& object;
    Widget& widget;
};

// One combination of the four switches, with the answer IsOperable should give for it.
struct OperableCase {
    bool isParentActive;
    bool isActive;
    bool isEnabled;
    bool isInteractable;
    bool isOperable;
};

// The first row has everything on; each further row turns off exactly one switch, which shows that
// any one of them alone is enough to block the player.
const OperableCase OPERABLE_CASES[] = {
    {true, true, true, true, true},   {false, true, true, true, false},
    {true, false, true, true, false}, {true, true, false, true, false},
    {true, true, true, false, false},
};

TEST(WidgetTest, PlayerActionsNeedAnActiveEnabledInteractableWidget) {
    for (const OperableCase& c : OPERABLE_CASES) {
        SCOPED_TRACE(::testing::Message()
                     << c.isParentActive << c.isActive << c.isEnabled << c.isInteractable);
        // A new scene for each row keeps clicks, typed text and selected values from carrying over
        // into the next.
        SceneFixture fixture;
        GameObject& parent = fixture.scene->CreateGameObject("Canvas");
        auto& button = parent.CreateChild("Button").AddComponent<Button>();
        auto& field = parent.CreateChild("Field").AddComponent<InputField>();
        auto& dropdown = parent.CreateChild("Dropdown").AddComponent<Dropdown>();
        auto& slider = parent.CreateChild("Slider").AddComponent<Slider>();
        fixture.RunFrames(1);
        int clicks = 0;
        button.onClick.Add([&] { ++clicks; });
        std::vector<std::string> typed;
        field.onValueChanged.Add([&](const std::string& text) { typed.push_back(text); });
        // The dropdown needs a second option, or Select(1) would be refused for being out of range
        // and not because of the switches.
        dropdown.SetOptions({"a", "b"});

        // Only the parent changes here; the children keep their own active flag, so the second row
        // shows that an inactive ancestor counts as well.
        parent.SetActive(c.isParentActive);
        for (Selectable* widget : std::vector<Selectable*>{&button, &field, &dropdown, &slider}) {
            widget->gameObject().SetActive(c.isActive);
            widget->SetEnabled(c.isEnabled);
            widget->SetInteractable(c.isInteractable);
            EXPECT_EQ(widget->IsOperable(), c.isOperable);
        }
        // The return value tells whether the action took place, and the counter shows that a
        // refused click reaches no listener.
        EXPECT_EQ(button.Click(), c.isOperable);
        EXPECT_EQ(clicks, c.isOperable ? 1 : 0);
        EXPECT_EQ(field.SetTextAsTyped("Ann"), c.isOperable);
        EXPECT_EQ(typed,
                  c.isOperable ? std::vector<std::string>{"Ann"} : std::vector<std::string>{});
        EXPECT_EQ(dropdown.Select(1), c.isOperable);
        // A refused selection must leave the index where it was, at 0.
        EXPECT_EQ(dropdown.value(), c.isOperable ? 1 : 0);
        EXPECT_EQ(slider.SetValueAsDragged(0.5f), c.isOperable);
        // The game's own setters work whatever the player may do.
        field.SetText("Bob");
        EXPECT_EQ(field.text(), "Bob");
    }
}

TEST(WidgetTest, InputFieldNotifiesOnlyOnChangesThroughTypingOrSetText) {
    WidgetFixture<InputField> fixture;
    InputField& field = fixture.widget;
    std::vector<std::string> changes;
    field.onValueChanged.Add([&](const std::string& text) { changes.push_back(text); });

    // Of these six calls only "Anna" and the first "Bob" notify: the others either set the value
    // already there or go through the silent setter.
    field.SetTextWithoutNotify("Ann"); // the stored name, before the player edits
    field.SetTextAsTyped("Ann");       // no change
    field.SetTextAsTyped("Anna");
    field.SetText("Bob");
    field.SetText("Bob");
    field.SetTextWithoutNotify("");
    EXPECT_EQ(changes, (std::vector<std::string>{"Anna", "Bob"}));
    EXPECT_EQ(field.text(), "");
    // The last silent call emptied the field, and an empty field shows its placeholder even when
    // no listener was told.
    EXPECT_TRUE(field.IsShowingPlaceholder());
}

TEST(WidgetTest, InputFieldLimitsCharactersAndMasksPasswords) {
    WidgetFixture<InputField> fixture;
    InputField& field = fixture.widget;
    // G and two ü make three characters but five bytes, so a limit that counted bytes would cut
    // the text too early.
    field.CharacterLimit = 3;
    field.SetTextAsTyped("G\xC3\xBC\xC3\xBCnter"); // Güünter: the limit counts characters
    EXPECT_EQ(field.text(), "G\xC3\xBC\xC3\xBC");
    // The silent setter skips the notification, not the limit.
    field.SetTextWithoutNotify("abcdef");
    EXPECT_EQ(field.text(), "abc");

    // A byte limit never cuts a character in two.
    field.CharacterLimit = 0;
    // The character limit was set to 0 just before, which turns it off; "abcd" could not pass
    // otherwise. In the second case "ab" and one ü fill the four bytes, and the next ü would need
    // six, so it is dropped whole.
    field.ByteLimit = 4;
    for (const auto& [typed, kept] : std::vector<std::pair<std::string, std::string>>{
             {"abcdef", "abcd"},
             {"ab\xC3\xBC\xC3\xBC", "ab\xC3\xBC"},           // abüü
             {"a\xE4\xBD\xA0\xE5\xA5\xBD", "a\xE4\xBD\xA0"}, // a你好
             {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80"},      // an emoji fills it
         }) {
        field.SetText(typed);
        EXPECT_EQ(field.text(), kept) << typed;
    }
    // Lifted again because the next text takes five bytes.
    field.ByteLimit = 0;
    field.ContentType = InputContentType::Password;
    field.SetText("p\xC3\xA4ss"); // päss
    // One star for each character, not for each byte. The mask affects only what is displayed;
    // text() still returns the password itself.
    EXPECT_EQ(field.DisplayText(), "****");
    EXPECT_EQ(field.text(), "p\xC3\xA4ss");
}

TEST(WidgetTest, ListenerExceptionIsLoggedAndTheCallerGoesOn) {
    WidgetFixture<Button> fixture;
    fixture.widget.onClick.Add([] { throw std::runtime_error("boom"); });
    // The click still counts as done: the exception stops at the widget and does not reach the
    // caller.
    EXPECT_TRUE(fixture.widget.Click());
    const auto entries = fixture.capture->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Error);
    EXPECT_NE(entries[0].text.find("boom"), std::string::npos);
    // The context names the object by its path in the scene and adds the widget's type, so a log
    // line leads to the right widget.
    EXPECT_EQ(entries[0].context, "Canvas/Widget (Button)");
}

TEST(WidgetTest, DropdownKeepsItsIndexInsideTheOptions) {
    WidgetFixture<Dropdown> fixture;
    Dropdown& dropdown = fixture.widget;
    std::vector<int> changes;
    dropdown.onValueChanged.Add([&](int index) { changes.push_back(index); });

    // Without options the index is 0 even though nothing stands there, so the caption has to cope
    // with an empty list.
    EXPECT_EQ(dropdown.value(), 0);
    EXPECT_EQ(dropdown.CaptionText(), "");
    dropdown.SetOptions({"Active - Summer run", "Replay - Spring run", "Replay - Autumn run"});
    // Starts at the last index without a notification, so that the clamped 9 below lands on the
    // current value and stays silent.
    dropdown.SetValueWithoutNotify(2);
    dropdown.SetValue(2);  // no change
    dropdown.SetValue(9);  // clamped to 2: no change
    dropdown.SetValue(-4); // clamped to 0
    // Select refuses an index outside the options, whereas SetValue moves it to the nearest valid
    // one.
    EXPECT_FALSE(dropdown.Select(3));
    EXPECT_FALSE(dropdown.Select(-1));
    EXPECT_TRUE(dropdown.Select(1));
    EXPECT_EQ(changes, (std::vector<int>{0, 1}));
    EXPECT_EQ(dropdown.CaptionText(), "Replay - Spring run");

    // The index was 1 and only 0 is left.
    dropdown.SetOptions({"only"}); // pulled in without a notification
    EXPECT_EQ(dropdown.value(), 0);
    dropdown.ClearOptions();
    EXPECT_EQ(dropdown.value(), 0);
    EXPECT_EQ(changes.size(), 2u);
}

TEST(WidgetTest, SliderClampsAndSetsWithoutNotify) {
    WidgetFixture<Slider> fixture;
    Slider& slider = fixture.widget;
    std::vector<float> changes;
    slider.onValueChanged.Add([&](float value) { changes.push_back(value); });

    slider.SetValueWithoutNotify(0.25f);
    EXPECT_FLOAT_EQ(slider.value(), 0.25f);
    slider.SetValue(7.0f); // clamped to 1
    // NaN compares false with everything, so a plain clamp could let it through; here it must
    // change nothing and notify nobody.
    slider.SetValue(std::nanf(""));
    slider.SetValueWithoutNotify(INFINITY);
    EXPECT_EQ(changes, (std::vector<float>{1.0f}));
    EXPECT_FLOAT_EQ(slider.value(), 1.0f);

    // The value was 1, below the new minimum, so it moves up to 10.
    slider.SetRange(10.0f, 20.0f); // value pulled in, no notification
    EXPECT_FLOAT_EQ(slider.value(), 10.0f);
    EXPECT_FLOAT_EQ(slider.NormalizedValue(), 0.0f);
    // The maximum lies below the minimum and is raised to it. The range then has no width, and
    // NormalizedValue must give 0 instead of dividing by zero.
    slider.SetRange(5.0f, 1.0f); // an empty range at 5
    EXPECT_FLOAT_EQ(slider.maxValue(), 5.0f);
    EXPECT_FLOAT_EQ(slider.value(), 5.0f);
    EXPECT_FLOAT_EQ(slider.NormalizedValue(), 0.0f);
    EXPECT_EQ(changes.size(), 1u);
}

TEST(WidgetTest, LabelKeepsTagsAndFoldsItsStyleIntoTheRuns) {
    WidgetFixture<Text> fixture;
    Text& label = fixture.widget;
    const std::string text = "<b><color=#FF0000>Challenge:</color></b> reach 40 flags";
    label.SetText(text);
    EXPECT_EQ(label.text(), text);
    // text() returns what was set, tags included, while DisplayText() returns only what the player
    // reads.
    EXPECT_EQ(label.DisplayText(), "Challenge: reach 40 flags");

    label.Style = FontStyle::Bold; // both runs bold now; the colour still splits them
    auto runs = label.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].IsBold && runs[1].IsBold);
    EXPECT_EQ(runs[0].TextColor, Color::FromBytes(255, 0, 0));
    // Text outside a colour tag takes the label's own colour.
    EXPECT_EQ(runs[1].TextColor, label.TextColor);

    // The tag makes only "a" bold, but the label's style makes "b" bold too, so the runs have to
    // be merged after that style is applied and not before.
    label.SetText("<b>a</b>b"); // alike once the label is bold: one run
    runs = label.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Text, "ab");

    // With rich text off, the tags are ordinary characters in the runs and in the displayed text.
    label.IsRichText = false;
    label.SetText("<b>x</b>");
    ASSERT_EQ(label.Runs().size(), 1u);
    EXPECT_EQ(label.Runs()[0].Text, "<b>x</b>");
    EXPECT_EQ(label.DisplayText(), "<b>x</b>");
}

} // namespace
} // namespace Engine::UI

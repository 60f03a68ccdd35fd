#include "engine/desktop/UiInteraction.h"

#include "desktop/TinyScene.h"
#include "engine/Clipboard.h"
#include "engine/Screen.h"
#include "engine/desktop/UiTree.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "testkit/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Engine::Desktop {
namespace {

using DesktopTests::TinyScene;

// The tiny scene on a 540 x 960 screen (half the reference size), plus a
// field, a dropdown and a slider in the middle.
struct UiInteractionTest : EngineTests::SceneFixture, ::testing::Test {
    UiInteractionTest() {
        Screen::SetSize(540, 960);
        tiny.Build(*scene);
        field = &AddWidget<UI::InputField>("Field", {0.0f, 400.0f});
        dropdown = &AddWidget<UI::Dropdown>("Dropdown", {0.0f, 0.0f});
        dropdown->SetOptions({"One", "Two", "Three"});
        slider = &AddWidget<UI::Slider>("Slider", {0.0f, -600.0f});
        slider->SetRange(0.0f, 10.0f);
        RunFrames(1);
    }
    ~UiInteractionTest() override {
        Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    }

    template <class Widget>
    Widget& AddWidget(const char* name, Vector2 offset) {
        GameObject& object = tiny.canvas->CreateChild(name);
        object.AddComponent<UI::RectTransform>().Place({0.5f, 0.5f}, offset, {600.0f, 100.0f});
        return object.AddComponent<Widget>();
    }
    static Vector2 Centre(const Component& widget) {
        return widget.GetComponent<UI::RectTransform>()->ScreenRect().Center();
    }
    void Tap(Vector2 point) { Tap(point, point); }
    void Tap(Vector2 down, Vector2 up) {
        interaction.PointerDown(*scene, down);
        interaction.PointerMove(*scene, up);
        interaction.PointerUp(*scene, up);
    }

    TinyScene tiny;
    UI::InputField* field{nullptr};
    UI::Dropdown* dropdown{nullptr};
    UI::Slider* slider{nullptr};
    UiInteraction interaction;
};

TEST_F(UiInteractionTest, AButtonIsClickedByADownAndUpOnIt) {
    const Rect rect = tiny.ButtonRect();
    Tap(rect.Center());
    EXPECT_EQ(tiny.clicks, 1);
    Tap({rect.XMin(), rect.YMin()}); // lower edges are inside
    EXPECT_EQ(tiny.clicks, 2);
    Tap({rect.XMax(), rect.YMax()});                           // upper edges are not
    Tap(rect.Center(), {rect.XMax() + 5.0f, rect.Center().y}); // released elsewhere
    EXPECT_EQ(tiny.clicks, 2);
    EXPECT_FALSE(interaction.PointerDown(*scene, {1.0f, 480.0f})); // nothing there
}

TEST_F(UiInteractionTest, RefusedWhenNotInteractableOrCoveredByAPanel) {
    tiny.button->SetInteractable(false);
    Tap(tiny.ButtonRect().Center());
    EXPECT_EQ(tiny.clicks, 0);
    tiny.button->SetInteractable(true);

    // An overlay drawn after the button takes the tap, whatever its own children.
    GameObject& overlay = tiny.canvas->CreateChild("Overlay");
    overlay.AddComponent<UI::RectTransform>().Stretch();
    overlay.AddComponent<UI::Panel>().BackgroundColor = Color{0.0f, 0.0f, 0.0f, 0.5f};
    RunFrames(1);
    EXPECT_TRUE(interaction.PointerDown(*scene, tiny.ButtonRect().Center()));
    interaction.PointerUp(*scene, tiny.ButtonRect().Center());
    EXPECT_EQ(tiny.clicks, 0);

    overlay.SetActive(false);
    Tap(tiny.ButtonRect().Center());
    EXPECT_EQ(tiny.clicks, 1);
}

TEST_F(UiInteractionTest, ATappedFieldTakesTypingAndTheKeys) {
    std::vector<std::string> changes;
    field->onValueChanged.Add([&](const std::string& text) { changes.push_back(text); });
    EXPECT_FALSE(interaction.KeyDown(Key::Alpha1, false)); // no field yet: the game's key
    Tap(Centre(*field));
    ASSERT_EQ(interaction.FocusedField(), field);
    interaction.TextInput("h\xC3\xA9");
    EXPECT_TRUE(interaction.KeyDown(Key::Alpha1, false)); // typing "1" is not a development key
    EXPECT_TRUE(interaction.KeyDown(Key::Backspace, false));
    EXPECT_EQ(field->text(), "h");
    Clipboard::SetText("#AB\nC");
    EXPECT_TRUE(interaction.KeyDown(Key::V, true));
    EXPECT_EQ(field->text(), "h#AB C");
    EXPECT_EQ(changes, (std::vector<std::string>{"h\xC3\xA9", "h", "h#AB C"}));

    EXPECT_TRUE(interaction.KeyDown(Key::Return, false));
    EXPECT_EQ(interaction.FocusedField(), nullptr);
    interaction.TextInput("x");
    EXPECT_EQ(field->text(), "h#AB C");

    Tap(Centre(*field));
    field->SetInteractable(false); // the game locks the field while it has the keyboard
    EXPECT_FALSE(interaction.KeyDown(Key::A, false));
    interaction.TextInput("x");
    EXPECT_EQ(field->text(), "h#AB C");
    Clipboard::SetBackend(nullptr);
}

TEST_F(UiInteractionTest, TabReturnAndEscapeWorkAsInAnyForm) {
    // Without a main or back button, Return and Escape are the game's keys.
    EXPECT_FALSE(interaction.NavigateWithKey(*scene, Key::Return, false));
    EXPECT_FALSE(interaction.NavigateWithKey(*scene, Key::Escape, false));

    // Two more fields: one in the top row to the right, one at the bottom.
    auto& right = AddWidget<UI::InputField>("Right", {300.0f, 400.0f});
    right.GetComponent<UI::RectTransform>()->SizeDelta = {200.0f, 100.0f};
    auto& bottom = AddWidget<UI::InputField>("Bottom", {0.0f, -800.0f});
    auto& locked = AddWidget<UI::InputField>("Locked", {0.0f, -300.0f});
    locked.SetInteractable(false);
    field->GetComponent<UI::RectTransform>()->SizeDelta = {200.0f, 100.0f};
    // Fields, the dropdown and the button in reading order; the slider and
    // the locked field are left out.
    const auto focusedOne = [this]() -> UI::Selectable* {
        UI::Selectable* typing = interaction.FocusedField();
        return typing != nullptr ? typing : interaction.FocusedWidget();
    };
    const std::vector<UI::Selectable*> order{field, &right, dropdown, tiny.button, &bottom};
    for (int round = 0; round < 2; ++round) { // and round again
        for (UI::Selectable* expected : order) {
            EXPECT_TRUE(interaction.NavigateWithKey(*scene, Key::Tab, false));
            EXPECT_EQ(focusedOne(), expected) << expected->gameObject().name();
        }
    }
    for (auto back = order.rbegin() + 1; back != order.rend() - 1; ++back) {
        EXPECT_TRUE(interaction.NavigateWithKey(*scene, Key::Tab, true));
        EXPECT_EQ(focusedOne(), *back) << (*back)->gameObject().name();
    }
    EXPECT_EQ(interaction.FocusedField(), &right);
    interaction.TextInput("typed");
    EXPECT_EQ(right.text(), "typed");

    // Return ends typing and presses the main button, once per press.
    tiny.button->IsSubmit = true;
    EXPECT_TRUE(interaction.NavigateWithKey(*scene, Key::Return, false));
    EXPECT_EQ(interaction.FocusedField(), nullptr);
    EXPECT_EQ(tiny.clicks, 1);
    // A locked main button is not pressed; Return then only ends typing.
    tiny.button->SetInteractable(false);
    EXPECT_FALSE(interaction.NavigateWithKey(*scene, Key::Return, false));
    Tap(Centre(*field));
    EXPECT_TRUE(interaction.NavigateWithKey(*scene, Key::Return, false));
    EXPECT_EQ(tiny.clicks, 1);
    tiny.button->SetInteractable(true);

    // Escape presses the way back, not the main button.
    GameObject& back = tiny.canvas->CreateChild("Back");
    back.AddComponent<UI::RectTransform>().Place({0.1f, 0.1f}, {0.0f, 0.0f}, {100.0f, 100.0f});
    int backs = 0;
    auto& backButton = back.AddComponent<UI::Button>();
    backButton.IsCancel = true;
    backButton.onClick.Add([&backs] { ++backs; });
    EXPECT_TRUE(interaction.NavigateWithKey(*scene, Key::Escape, false));
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(tiny.clicks, 1);
    // Hidden with its screen: gone from the keyboard too.
    back.SetActive(false);
    EXPECT_FALSE(interaction.NavigateWithKey(*scene, Key::Escape, false));
    EXPECT_EQ(backs, 1);
}

TEST_F(UiInteractionTest, KeysReachTheFocusedButtonAndEscapeClosesTheListFirst) {
    GameObject& back = tiny.canvas->CreateChild("Back");
    back.AddComponent<UI::RectTransform>().Place({0.1f, 0.1f}, {0.0f, 0.0f}, {100.0f, 100.0f});
    int backs = 0;
    back.AddComponent<UI::Button>().IsCancel = true;
    back.GetComponent<UI::Button>()->onClick.Add([&backs] { ++backs; });

    // Tabbed to, a button is pressed by Space or Return, a dropdown opened.
    while (interaction.FocusedWidget() != tiny.button) {
        ASSERT_TRUE(interaction.NavigateWithKey(*scene, Key::Tab, false));
    }
    EXPECT_TRUE(interaction.NavigateWithKey(*scene, Key::Space, false));
    EXPECT_TRUE(interaction.NavigateWithKey(*scene, Key::Return, false));
    EXPECT_EQ(tiny.clicks, 2);
    EXPECT_TRUE(interaction.NavigateWithKey(*scene, Key::Tab, true));
    ASSERT_EQ(interaction.FocusedWidget(), dropdown);
    EXPECT_TRUE(interaction.NavigateWithKey(*scene, Key::Return, false));
    EXPECT_EQ(interaction.OpenDropdown(), dropdown);

    // Escape: the open list first, then the screen's way back.
    EXPECT_TRUE(interaction.NavigateWithKey(*scene, Key::Escape, false));
    EXPECT_EQ(interaction.OpenDropdown(), nullptr);
    EXPECT_EQ(backs, 0);
    EXPECT_TRUE(interaction.NavigateWithKey(*scene, Key::Escape, false));
    EXPECT_EQ(backs, 1);
}

TEST_F(UiInteractionTest, AScreenThatComesUpHasItsFirstFieldFocused) {
    interaction.Update(UiTree::Collect(*scene));
    EXPECT_EQ(interaction.FocusedField(), field);
    // The same screen a frame later: a field the player left stays left.
    Tap(Centre(*slider));
    interaction.Update(UiTree::Collect(*scene));
    EXPECT_EQ(interaction.FocusedField(), nullptr);
    // Another screen with its own fields.
    field->gameObject().SetActive(false);
    auto& other = AddWidget<UI::InputField>("Other", {0.0f, -300.0f});
    interaction.Update(UiTree::Collect(*scene));
    EXPECT_EQ(interaction.FocusedField(), &other);
}

TEST_F(UiInteractionTest, ControlAReplacesTheWholeTextWithWhatIsTypedNext) {
    const struct {
        Key key; // after Ctrl+A
        const char* typed;
        const char* text;
    } cases[] = {
        {Key::Count, "Ben", "Ben"},    // typing replaces it
        {Key::Backspace, nullptr, ""}, // erasing clears it
        {Key::LeftArrow, "x", "Annx"}, // a move ends the selection
    };
    for (const auto& step : cases) {
        field->SetText("Ann");
        Tap(Centre(*field));
        EXPECT_TRUE(interaction.KeyDown(Key::A, true));
        EXPECT_TRUE(interaction.IsAllSelected());
        if (step.key != Key::Count) {
            interaction.KeyDown(step.key, false);
        }
        if (step.key == Key::LeftArrow) {
            interaction.KeyDown(Key::End, false);
        }
        if (step.typed != nullptr) {
            interaction.TextInput(step.typed);
        }
        EXPECT_EQ(field->text(), step.text) << step.text;
    }
}

TEST_F(UiInteractionTest, TypingAndErasingHappenAtTheCaret) {
    field->SetText("K\xC3\xA4se"); // Käse
    Tap(Centre(*field));
    EXPECT_EQ(interaction.Caret(), 4U) << "the caret starts at the end";
    struct Step {
        Key key;
        const char* typed; // after the key, if any
        const char* text;
        std::size_t caret;
    };
    const Step steps[] = {
        {Key::LeftArrow, nullptr, "K\xC3\xA4se", 3},
        {Key::LeftArrow, nullptr, "K\xC3\xA4se", 2},
        {Key::Backspace, nullptr, "Kse", 1}, // the whole two-byte letter
        {Key::None, "\xC3\xB6", "K\xC3\xB6se", 2},
        {Key::Home, nullptr, "K\xC3\xB6se", 0},
        {Key::LeftArrow, nullptr, "K\xC3\xB6se", 0},
        {Key::Backspace, nullptr, "K\xC3\xB6se", 0}, // nothing before it
        {Key::Delete, nullptr, "\xC3\xB6se", 0},
        {Key::End, "!", "\xC3\xB6se!", 4},
        {Key::RightArrow, nullptr, "\xC3\xB6se!", 4},
        {Key::Delete, nullptr, "\xC3\xB6se!", 4}, // nothing after it
    };
    for (const Step& step : steps) {
        if (step.key != Key::None) {
            EXPECT_TRUE(interaction.KeyDown(step.key, false));
        }
        if (step.typed != nullptr) {
            interaction.TextInput(step.typed);
        }
        EXPECT_EQ(field->text(), step.text) << KeyName(step.key);
        EXPECT_EQ(interaction.Caret(), step.caret) << KeyName(step.key);
    }
    // A paste goes in at the caret too, and a limit keeps the caret inside.
    interaction.KeyDown(Key::Home, false);
    Clipboard::SetText("ab");
    EXPECT_TRUE(interaction.KeyDown(Key::V, true));
    EXPECT_EQ(field->text(), "ab\xC3\xB6se!");
    EXPECT_EQ(interaction.Caret(), 2U);
    field->CharacterLimit = 7;
    interaction.TextInput("xyz");
    EXPECT_EQ(field->text(), "abxyz\xC3\xB6s");
    EXPECT_EQ(interaction.Caret(), 5U);
    // The game shortens the text under the caret: it stays inside.
    field->SetText("a");
    EXPECT_EQ(interaction.Caret(), 1U);
    Clipboard::SetBackend(nullptr);
}

TEST_F(UiInteractionTest, ATapElsewhereEndsTyping) {
    Tap(Centre(*field));
    Tap(tiny.ButtonRect().Center());
    EXPECT_EQ(interaction.FocusedField(), nullptr);
    EXPECT_EQ(tiny.clicks, 1);
}

TEST(UiTreeTest, ALongDropdownListFitsOnTheScreen) {
    Screen::SetSize(540, 960);
    const Rect dropdown{20.0f, 400.0f, 500.0f, 50.0f};
    struct Case {
        std::size_t options;
        bool isBelow;
        float rowHeight;
    };
    for (const Case& c : {Case{3, true, 50.0f}, Case{8, true, 50.0f}, Case{11, false, 46.363636f},
                          Case{100, false, 5.1f}}) {
        const auto rows = UiTree::DropdownRows(dropdown, c.options);
        ASSERT_EQ(rows.size(), c.options);
        EXPECT_NEAR(rows.front().Height, c.rowHeight, 1e-3f) << c.options;
        EXPECT_EQ(rows.front().Y < dropdown.Y, c.isBelow) << c.options;
        for (const Rect& row : rows) {
            EXPECT_GE(row.Y, -1e-3f) << c.options;
            EXPECT_LE(row.YMax(), 960.0f + 1e-3f) << c.options;
        }
    }
    EXPECT_TRUE(UiTree::DropdownRows(dropdown, 0).empty());
    Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
}

TEST_F(UiInteractionTest, ADropdownOpensAndSelectsARow) {
    std::vector<int> changes;
    dropdown->onValueChanged.Add([&](int index) { changes.push_back(index); });
    const Rect rect = dropdown->GetComponent<UI::RectTransform>()->ScreenRect();
    Tap(rect.Center());
    ASSERT_EQ(interaction.OpenDropdown(), dropdown);
    // The rows lie below it, each as high as the dropdown; the third is "Three".
    Tap({rect.Center().x, rect.Center().y - 3.0f * rect.Height});
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(interaction.OpenDropdown(), nullptr);
    // A tap outside an open list closes it and reaches what is below.
    Tap(rect.Center());
    Tap(tiny.ButtonRect().Center());
    EXPECT_EQ(interaction.OpenDropdown(), nullptr);
    EXPECT_EQ(tiny.clicks, 1);
    EXPECT_EQ(changes, std::vector<int>{2});
}

TEST_F(UiInteractionTest, ASliderFollowsTheHeldPointer) {
    const Rect rect = slider->GetComponent<UI::RectTransform>()->ScreenRect();
    interaction.PointerDown(*scene, {rect.X + rect.Width * 0.25f, rect.Center().y});
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);
    interaction.PointerMove(*scene, {rect.XMax() + 50.0f, 0.0f}); // beyond the end: clamped
    EXPECT_FLOAT_EQ(slider->value(), 10.0f);
    interaction.PointerUp(*scene, {rect.X, rect.Center().y});
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    interaction.PointerMove(*scene, {rect.Center().x, rect.Center().y}); // released: no drag
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
}

TEST_F(UiInteractionTest, ADestroyedWidgetIsForgotten) {
    Tap(Centre(*field));
    scene->Destroy(field->gameObject());
    RunFrames(1);
    EXPECT_EQ(interaction.FocusedField(), nullptr);
    interaction.TextInput("x"); // nothing to reach, nothing to crash on
}

} // namespace
} // namespace Engine::Desktop

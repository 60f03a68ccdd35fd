/*
 * Shows the control texts for the player's current input and runs the help panel. The chosen input
 * lives in one static shared by the whole program, while each component keeps in shownInput the
 * one its labels were last written for. Start writes the texts, and Update compares the two and
 * writes them again after a change. Update also lets the H key toggle the panel.
 */
#include "screens/ControlsHelp.h"

#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "screens/ScreenBuildHelpers.h"
#include "screens/ScreenBuilder.h"
#include "screens/Theme.h"

namespace {

using Engine::GameObject;
using namespace ScreenBuildHelpers;

constexpr Engine::Vector2 HELP_CARD_SIZE{1000.0F, 900.0F};
constexpr Engine::Vector2 HELP_TEXT_SIZE{Theme::CONTENT_WIDTH - 2.0F * Theme::GAP, 560.0F};

// Created at the first call, so SetInput works before a ControlsHelp exists. Empty means that no
// choice was made and defaultInput applies.
std::optional<ControlsHelp::Input>& ChosenInput() {
    static std::optional<ControlsHelp::Input> input;
    return input;
}

} // namespace

ControlsHelp& ControlsHelp::Build(GameObject& parent) {
    return BuildOverlay<ControlsHelp>(parent, [](GameObject& object, ControlsHelp& help) {
        GameObject& shade = object.CreateChild("Panel");
        shade.AddComponent<Engine::UI::RectTransform>().Stretch();
        shade.AddComponent<Engine::UI::Panel>().BackgroundColor = Theme::OVERLAY;
        GameObject& card = CreateCard(shade, "Card", At(CENTRE), HELP_CARD_SIZE);
        CreateStyledText(card, "TitleText", At(0.9F), TITLE_SIZE, Theme::TextRole::Title);
        Engine::UI::Text& text =
            CreateStyledText(card, "HelpText", At(0.52F), HELP_TEXT_SIZE, Theme::TextRole::Body);
        text.Alignment = Engine::UI::TextAnchor::MiddleLeft;
        text.IsRichText = false;
        Bind(ScreenBuilder::CreateButton(card, "CloseButton", At(0.1F), NO_OFFSET,
                                         SMALL_BUTTON_SIZE, Theme::ButtonKind::Secondary),
             help, &ControlsHelp::Button_Close);
        shade.SetActive(false);
        // The panel is the child, not the component's own object: closing the help leaves that
        // object active, so Update goes on watching for the H key.
        help.panel = shade;
        help.helpText = text;
    });
}

// Stores the choice without touching a label; a component picks it up in its next Update. Passing
// nullopt goes back to defaultInput.
void ControlsHelp::SetInput(std::optional<Input> input) {
    ChosenInput() = input;
}

ControlsHelp::Input ControlsHelp::CurrentInput() const {
    return ChosenInput().value_or(defaultInput);
}

// The reference points into this component, so a later change to its texts needs a call of
// ShowTexts to reach the labels.
const ControlsHelp::Texts& ControlsHelp::CurrentTexts() const {
    switch (CurrentInput()) {
    case Input::Touch:
        return touchTexts;
    case Input::PhoneCamera:
        return phoneCameraTexts;
    case Input::Keyboard:
        break;
    }
    return keyboardTexts;
}

// Labels that are gone are skipped. A label added to controlLines after Start stays unwritten
// until the input changes, unless its text is set elsewhere.
void ControlsHelp::ShowTexts() {
    shownInput = CurrentInput();
    const Texts& texts = CurrentTexts();
    if (Engine::UI::Text* label = helpText.Get()) {
        label->SetText(texts.Help);
    }
    for (const auto& line : controlLines) {
        if (Engine::UI::Text* label = line.Get()) {
            label->SetText(texts.Line);
        }
    }
}

void ControlsHelp::Start() {
    ShowTexts();
}

void ControlsHelp::Open() {
    if (GameObject* shown = panel.Get()) {
        shown->SetActive(true);
    }
}

void ControlsHelp::Close() {
    if (GameObject* shown = panel.Get()) {
        shown->SetActive(false);
    }
}

bool ControlsHelp::IsOpen() const {
    const GameObject* shown = panel.Get();
    return shown != nullptr && shown->activeSelf();
}

void ControlsHelp::Update() {
    // An empty shownInput differs from every Input, so the texts are also written here if
    // ShowTexts has not run yet.
    if (shownInput != CurrentInput()) {
        ShowTexts();
    }
    if (Engine::Input::GetKeyDown(Engine::Key::H)) {
        IsOpen() ? Close() : Open();
    }
}

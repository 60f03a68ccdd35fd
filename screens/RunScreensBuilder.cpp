#include "screens/RunScreensBuilder.h"

#include "engine/Color.h"
#include "engine/Math.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "screens/ARWarningScreen.h"
#include "screens/CheckCornerScreen.h"
#include "screens/ConfirmAreaScreen.h"
#include "screens/CountdownPopUp.h"
#include "screens/GameplayScreen.h"
#include "screens/ScreenBuildHelpers.h"
#include "screens/ScreenBuilder.h"
#include "screens/SelectAreaScreen.h"
#include "screens/TargetProgressWidget.h"
#include "screens/TrackingLostHint.h"

namespace {

using Engine::GameObject;
using Engine::Vector2;
using Engine::UI::Button;
using Engine::UI::Text;
using namespace ScreenBuildHelpers;

constexpr Vector2 BAR_SIZE{840.0F, 60.0F};
constexpr Engine::Color SEE_THROUGH{0.0F, 0.0F, 0.0F, 0.0F};
constexpr Engine::Color HINT_COLOR = Engine::Color::FromBytes(0, 0, 0, 140);
constexpr Engine::Color OVERLAY_TEXT_COLOR = Engine::Color::FromBytes(255, 255, 255);
constexpr float COUNTDOWN_FONT_SIZE = 320.0F;

// A panel over the AR view: the view shows through, and taps reach it.
void MakeOverlay(GameObject& panel, GameScreen& screen) {
    panel.GetComponent<Engine::UI::Panel>()->BackgroundColor = SEE_THROUGH;
    screen.isInteractable = false;
}

Text& CreateOverlayText(GameObject& parent, std::string name, Vector2 anchor, Vector2 size) {
    Text& text = ScreenBuilder::CreateText(parent, std::move(name), anchor, NO_OFFSET, size);
    text.TextColor = OVERLAY_TEXT_COLOR;
    return text;
}

} // namespace

ARWarningScreen& RunScreensBuilder::BuildARWarningScreen(GameObject& parent) {
    return BuildScreen<ARWarningScreen>(parent, [](GameObject& panel, ARWarningScreen& screen) {
        ScreenBuilder::CreateText(panel, "WarningText", At(0.6F), NO_OFFSET, INFO_SIZE);
        Bind(ScreenBuilder::CreateButton(panel, "AgreeButton", At(0.25F), NO_OFFSET, BUTTON_SIZE,
                                         "I agree"),
             screen, &ARWarningScreen::Button_Agree);
    });
}

SelectAreaScreen& RunScreensBuilder::BuildSelectAreaScreen(GameObject& parent) {
    return BuildScreen<SelectAreaScreen>(parent, [](GameObject& panel, SelectAreaScreen& screen) {
        MakeOverlay(panel, screen);
        CreateOverlayText(panel, "InstructionText", At(0.88F), LABEL_SIZE);
        GameObject& hint = CreateContainer(panel, "SurfaceHint", At(0.6F), NO_OFFSET, INFO_SIZE);
        hint.AddComponent<Engine::UI::Panel>().BackgroundColor = HINT_COLOR;
        CreateOverlayText(hint, "HintText", At(CENTRE), INFO_SIZE);
        Button& confirm = ScreenBuilder::CreateButton(panel, "ConfirmButton", At(0.12F), NO_OFFSET,
                                                      BUTTON_SIZE, "Confirm");
        screen.surfaceHintContainer = hint;
        screen.confirmButton = confirm;
        Bind(confirm, screen, &SelectAreaScreen::Button_Confirm);

        // A panel, not a see-through overlay: the player has to read it and
        // press its button.
        GameObject& unavailable =
            CreateContainer(panel, "ARUnavailable", At(0.5F), NO_OFFSET, INFO_SIZE);
        unavailable.AddComponent<Engine::UI::Panel>().BackgroundColor = HINT_COLOR;
        CreateOverlayText(unavailable, "InfoText", At(0.65F), LABEL_SIZE);
        Bind(ScreenBuilder::CreateButton(unavailable, "BackButton", At(0.2F), NO_OFFSET,
                                         SMALL_BUTTON_SIZE, "Home"),
             screen, &SelectAreaScreen::Button_Back);
        screen.arUnavailableContainer = unavailable;
        unavailable.SetActive(false);
    });
}

CheckCornerScreen& RunScreensBuilder::BuildCheckCornerScreen(GameObject& parent) {
    return BuildScreen<CheckCornerScreen>(parent, [](GameObject& panel, CheckCornerScreen& screen) {
        MakeOverlay(panel, screen);
        CreateOverlayText(panel, "InstructionText", At(0.88F), LABEL_SIZE);
        screen.progressText = CreateOverlayText(panel, "ProgressText", At(0.78F), LABEL_SIZE);
        Bind(ScreenBuilder::CreateButton(panel, "CancelButton", At(0.1F), NO_OFFSET,
                                         SMALL_BUTTON_SIZE, "Cancel"),
             screen, &CheckCornerScreen::Button_Cancel);
    });
}

ConfirmAreaScreen& RunScreensBuilder::BuildConfirmAreaScreen(GameObject& parent) {
    return BuildScreen<ConfirmAreaScreen>(parent, [](GameObject& panel, ConfirmAreaScreen& screen) {
        ScreenBuilder::CreateText(panel, "InfoText", At(0.6F), NO_OFFSET, INFO_SIZE);
        Bind(ScreenBuilder::CreateButton(panel, "ConfirmButton", At(0.3F), NO_OFFSET, BUTTON_SIZE,
                                         "Confirm"),
             screen, &ConfirmAreaScreen::Button_Confirm);
        Bind(ScreenBuilder::CreateButton(panel, "CancelButton", At(0.18F), NO_OFFSET,
                                         SMALL_BUTTON_SIZE, "Cancel"),
             screen, &ConfirmAreaScreen::Button_Cancel);
    });
}

GameplayScreen& RunScreensBuilder::BuildGameplayScreen(GameObject& parent) {
    return BuildScreen<GameplayScreen>(parent, [](GameObject& panel, GameplayScreen& screen) {
        MakeOverlay(panel, screen);
        screen.remainingTimeText =
            CreateOverlayText(panel, "RemainingTimeText", At(0.88F), LABEL_SIZE);

        GameObject& widgetObject =
            CreateContainer(panel, "ProgressWidget", At(0.2F), NO_OFFSET, LABEL_SIZE);
        GameObject& progress =
            CreateContainer(widgetObject, "Progress", At(CENTRE), NO_OFFSET, BAR_SIZE);
        GameObject& sliderObject =
            CreateContainer(progress, "ProgressSlider", At(CENTRE), NO_OFFSET, BAR_SIZE);
        auto& slider = sliderObject.AddComponent<Engine::UI::Slider>();
        slider.SetRange(0.0F, 1.0F);
        // Shows the game's progress; the player cannot drag it.
        slider.SetInteractable(false);
        GameObject& success =
            CreateContainer(widgetObject, "Success", At(CENTRE), NO_OFFSET, LABEL_SIZE);
        CreateOverlayText(success, "SuccessText", At(CENTRE), LABEL_SIZE);
        // The mark shows only after a removal.
        success.SetActive(false);

        auto& widget = widgetObject.AddComponent<TargetProgressWidget>();
        widget.progressContainer = progress;
        widget.progressSlider = slider;
        widget.showSuccessContainer = success;
        screen.progressWidget = widget;
    });
}

CountdownPopUp& RunScreensBuilder::BuildCountdownPopUp(GameObject& parent) {
    CountdownPopUp* popUp = nullptr;
    parent.scene().Instantiate(
        [&](Engine::Scene& /*scene*/, GameObject* under) -> GameObject& {
            GameObject& object = under->CreateChild("CountdownPopUp");
            object.AddComponent<Engine::UI::RectTransform>().Stretch();
            GameObject& visuals = object.CreateChild("Visuals");
            visuals.AddComponent<Engine::UI::RectTransform>().Stretch();
            visuals.AddComponent<Engine::UI::Panel>().BackgroundColor = HINT_COLOR;
            Text& text = CreateOverlayText(visuals, "CountdownText", At(CENTRE), INFO_SIZE);
            text.FontSize = COUNTDOWN_FONT_SIZE;
            popUp = &object.AddComponent<CountdownPopUp>();
            popUp->visualsContainer = visuals;
            popUp->countdownText = text;
            return object;
        },
        &parent);
    return *popUp;
}

TrackingLostHint& RunScreensBuilder::BuildTrackingLostHint(GameObject& parent) {
    TrackingLostHint* hint = nullptr;
    parent.scene().Instantiate(
        [&](Engine::Scene& /*scene*/, GameObject* under) -> GameObject& {
            GameObject& object = under->CreateChild("TrackingLostHint");
            object.AddComponent<Engine::UI::RectTransform>().Stretch();
            GameObject& visuals =
                CreateContainer(object, "Visuals", At(0.7F), NO_OFFSET, INFO_SIZE);
            visuals.AddComponent<Engine::UI::Panel>().BackgroundColor = HINT_COLOR;
            CreateOverlayText(visuals, "HintText", At(CENTRE), INFO_SIZE);
            visuals.SetActive(false);
            hint = &object.AddComponent<TrackingLostHint>();
            hint->visualsContainer = visuals;
            return object;
        },
        &parent);
    return *hint;
}

/*
 * Builds the screens around a run, from the AR warning and the choice of the area to the run
 * itself, and the countdown pop-up. Each function has its object and component made by BuildScreen
 * or BuildOverlay, adds the widgets in a lambda, and stores those the component works with in its
 * fields. Buttons with a screen method behind them are connected through Bind. Most of the screens
 * lie over the 3-D view, so they get a clear background and dark panels behind their texts.
 * Creation order is drawing order: a panel has to come before the text that lies on it.
 */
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

namespace {

using Engine::GameObject;
using Engine::Vector2;
using Engine::UI::Button;
using Engine::UI::Text;
using namespace ScreenBuildHelpers;
using Theme::ButtonKind;
using Theme::TextRole;

// The panel is 80 wider than the text, so a full line keeps 40 free on each side.
constexpr Vector2 TOP_PANEL_SIZE{1000.0F, 240.0F};
constexpr Vector2 TOP_TEXT_SIZE{920.0F, 120.0F};
constexpr Vector2 HINT_SIZE{920.0F, 260.0F};
constexpr Vector2 SHEET_SIZE{1000.0F, 200.0F}; // the progress panel
constexpr Vector2 BAR_SIZE{840.0F, 36.0F};
constexpr Vector2 BAR_CAPTION_SIZE{840.0F, 48.0F};
constexpr Vector2 SUCCESS_SIZE{560.0F, 110.0F};
constexpr Vector2 COUNTDOWN_SIZE{420.0F, 420.0F};
constexpr float COUNTDOWN_FONT_SIZE = 280.0F;
constexpr float TOP = 0.91F; // the top panel's centre

// The run's top panel: its top edge where the others' is, taller.
constexpr float TOP_EDGE = TOP * Engine::UI::RectTransform::REFERENCE_HEIGHT + TOP_PANEL_SIZE.y / 2;
constexpr Vector2 RUN_PANEL_SIZE{TOP_PANEL_SIZE.x, 280.0F};
constexpr float FLAG_ROW_HEIGHT = 64.0F;
constexpr Vector2 FLAG_BAR_SIZE{560.0F, 28.0F};
constexpr Vector2 FLAG_ROW_LABEL_SIZE{160.0F, FLAG_ROW_HEIGHT};
// Caption and count on either side of the bar.
constexpr float FLAG_ROW_LABEL_OFFSET = (TOP_TEXT_SIZE.x - FLAG_ROW_LABEL_SIZE.x) / 2;
// Turns pixels below the panels' common top edge into a height for At. TOP_EDGE is half of
// TOP_PANEL_SIZE.y, 120, above TOP, so FromTop(120) gives TOP again, 0.91; a larger distance gives
// a smaller value.
constexpr float FromTop(float pixels) {
    return (TOP_EDGE - pixels) / Engine::UI::RectTransform::REFERENCE_HEIGHT;
}
// The top edge stays fixed, so the 40 pixels that this panel is taller all go downwards: its
// centre is 140 below the edge where the others' is 120.
constexpr float RUN_PANEL_CENTRE = FromTop(RUN_PANEL_SIZE.y / 2);
constexpr float RUN_SENTENCE = FromTop(Theme::GROUP_GAP + TOP_TEXT_SIZE.y / 2);
// Counted up from the panel's bottom edge. The sentence's 120 and the row's 64 leave 280 - 184 =
// 96 pixels for both margins and the space between, so a GROUP_GAP above 48 would make the two
// overlap.
constexpr float RUN_FLAGS = FromTop(RUN_PANEL_SIZE.y - Theme::GROUP_GAP - FLAG_ROW_HEIGHT / 2);

constexpr Vector2 CONTROLS_SIZE{1000.0F, 150.0F};
constexpr float CONTROLS_HEIGHT = 0.19F; // above the bottom buttons

// How to move, where moving is first needed; the controls' help fills it in
// and opens in full on a tap (the touch player has no H key).
void CreateControlsLine(GameObject& panel) {
    GameObject& controls =
        CreateContainer(panel, "ControlsButton", At(CONTROLS_HEIGHT), NO_OFFSET, CONTROLS_SIZE);
    Theme::AddOverlayPanel(controls);
    // The button sits on the container itself, so the whole 1000 by 150 area takes the tap and not
    // just the words.
    controls.AddComponent<Button>();
    AddClickSound(controls);
    Text& line = CreateStyledText(controls, "Label", At(CENTRE),
                                  {CONTROLS_SIZE.x - 2.0F * Theme::GAP, CONTROLS_SIZE.y},
                                  TextRole::Caption, Theme::ON_OVERLAY);
    line.FontSize = 34.0F;
    // The line is shown literally, so a character such as "<" in it is not read as the start of a
    // tag.
    line.IsRichText = false;
}

// A panel over the AR view: the view shows through, and taps reach it.
void MakeOverlay(GameObject& panel, GameScreen& screen) {
    // The panel must already have its Panel component, as the pointer is used unchecked.
    panel.GetComponent<Engine::UI::Panel>()->BackgroundColor = Theme::CLEAR;
    screen.isInteractable = false;
}

Text& CreateOverlayText(GameObject& parent, std::string name, Vector2 anchor, Vector2 size,
                        TextRole role = TextRole::Body) {
    return CreateStyledText(parent, std::move(name), anchor, size, role, Theme::ON_OVERLAY);
}

// The dark panel at the top of a view over the 3-D world, behind the
// instruction (and the progress, if any).
void CreateTopPanel(GameObject& panel) {
    // Call it before creating the texts at the top, or the panel would cover them.
    Theme::AddOverlayPanel(CreateContainer(panel, "TopPanel", At(TOP), NO_OFFSET, TOP_PANEL_SIZE));
}

} // namespace

ARWarningScreen& RunScreensBuilder::BuildARWarningScreen(GameObject& parent) {
    return BuildScreen<ARWarningScreen>(parent, [](GameObject& panel, ARWarningScreen& screen) {
        // This screen does without MakeOverlay and keeps the background it was built with; nothing
        // of the 3-D view is needed to read the warning.
        CreateStyledText(panel, "TitleText", At(0.86F), TITLE_SIZE, TextRole::Title, Theme::ACCENT);
        // Card and text share the anchor 0.6, so the card is made first and lies behind; move both
        // together.
        CreateCard(panel, "WarningCard", At(0.6F), CARD_SIZE);
        ScreenBuilder::CreateText(panel, "WarningText", At(0.6F), NO_OFFSET, INFO_SIZE).FontSize =
            Theme::HEADING_SIZE;
        Bind(ScreenBuilder::CreateButton(panel, "AgreeButton", At(0.2F), NO_OFFSET, BUTTON_SIZE,
                                         ButtonKind::Primary),
             screen, &ARWarningScreen::Button_Agree);
    });
}

SelectAreaScreen& RunScreensBuilder::BuildSelectAreaScreen(GameObject& parent) {
    return BuildScreen<SelectAreaScreen>(parent, [](GameObject& panel, SelectAreaScreen& screen) {
        MakeOverlay(panel, screen);
        CreateTopPanel(panel);
        CreateOverlayText(panel, "InstructionText", At(TOP), TOP_TEXT_SIZE, TextRole::Heading);
        // Panel and text are in one container, so the screen shows or hides the hint through a
        // single reference.
        GameObject& hint = CreateContainer(panel, "SurfaceHint", At(0.6F), NO_OFFSET,
                                           {TOP_PANEL_SIZE.x, HINT_SIZE.y});
        Theme::AddOverlayPanel(hint);
        CreateOverlayText(hint, "HintText", At(CENTRE), HINT_SIZE);
        CreateControlsLine(panel);
        Button& confirm = ScreenBuilder::CreateButton(panel, "ConfirmButton", At(0.08F), NO_OFFSET,
                                                      BUTTON_SIZE, ButtonKind::Primary);
        screen.surfaceHintContainer = hint;
        screen.confirmButton = confirm;
        Bind(confirm, screen, &SelectAreaScreen::Button_Confirm);

        // A panel, not a see-through overlay: the player has to read it and
        // press its button.
        GameObject& unavailable =
            CreateContainer(panel, "ARUnavailable", At(0.5F), NO_OFFSET, INFO_SIZE);
        Theme::AddOverlayPanel(unavailable);
        // Anchors in here are fractions of the container, not of the screen: 0.65 is a little
        // above the box's middle, and the button at 0.2 is near its bottom.
        CreateOverlayText(unavailable, "InfoText", At(0.65F), LABEL_SIZE, TextRole::Heading);
        Bind(ScreenBuilder::CreateButton(unavailable, "BackButton", At(0.2F), NO_OFFSET,
                                         SMALL_BUTTON_SIZE, ButtonKind::Secondary),
             screen, &SelectAreaScreen::Button_Back);
        screen.arUnavailableContainer = unavailable;
        // Starts hidden; the screen keeps the reference so that it can bring it up.
        unavailable.SetActive(false);
    });
}

CheckCornerScreen& RunScreensBuilder::BuildCheckCornerScreen(GameObject& parent) {
    return BuildScreen<CheckCornerScreen>(parent, [](GameObject& panel, CheckCornerScreen& screen) {
        MakeOverlay(panel, screen);
        CreateTopPanel(panel);
        // Two lines share the top panel, the instruction at 0.935 and the progress at 0.88, either
        // side of its centre at 0.91.
        CreateOverlayText(panel, "InstructionText", At(TOP + 0.025F), TOP_TEXT_SIZE);
        Text& progress = CreateOverlayText(panel, "ProgressText", At(TOP - 0.03F), TOP_TEXT_SIZE,
                                           TextRole::Heading);
        // Set after creation, since CreateOverlayText gives its texts the overlay colour.
        progress.TextColor = Theme::RANK_COLORS[0];
        screen.progressText = progress;
        CreateControlsLine(panel);
        Bind(ScreenBuilder::CreateButton(panel, "CancelButton", At(0.07F), NO_OFFSET,
                                         SMALL_BUTTON_SIZE, ButtonKind::Secondary),
             screen, &CheckCornerScreen::Button_Cancel);
    });
}

ConfirmAreaScreen& RunScreensBuilder::BuildConfirmAreaScreen(GameObject& parent) {
    return BuildScreen<ConfirmAreaScreen>(parent, [](GameObject& panel, ConfirmAreaScreen& screen) {
        // The area it asks about stays in view behind the panels.
        MakeOverlay(panel, screen);
        CreateTopPanel(panel);
        CreateOverlayText(panel, "InfoText", At(TOP), TOP_TEXT_SIZE, TextRole::Heading);
        Bind(ScreenBuilder::CreateButton(panel, "ConfirmButton", At(0.16F), NO_OFFSET, BUTTON_SIZE,
                                         ButtonKind::Primary),
             screen, &ConfirmAreaScreen::Button_Confirm);
        Bind(ScreenBuilder::CreateButton(panel, "CancelButton", At(0.07F), NO_OFFSET,
                                         SMALL_BUTTON_SIZE, ButtonKind::Secondary),
             screen, &ConfirmAreaScreen::Button_Cancel);
    });
}

GameplayScreen& RunScreensBuilder::BuildGameplayScreen(GameObject& parent) {
    return BuildScreen<GameplayScreen>(parent, [](GameObject& panel, GameplayScreen& screen) {
        // The view has to stay visible during the run, and taps outside the widgets have to get
        // through to it.
        MakeOverlay(panel, screen);
        // The top panel, taller than the others: the sentence, and under it
        // the flags removed as a bar between its caption and its count.
        Theme::AddOverlayPanel(
            CreateContainer(panel, "TopPanel", At(RUN_PANEL_CENTRE), NO_OFFSET, RUN_PANEL_SIZE));
        Text& time = CreateOverlayText(panel, "RemainingTimeText", At(RUN_SENTENCE), TOP_TEXT_SIZE,
                                       TextRole::Heading);
        // The whole sentence on one line where it fits.
        time.FontSize = 42.0F;
        screen.remainingTimeText = time;
        GameObject& flags = CreateContainer(panel, "FlagProgress", At(RUN_FLAGS), NO_OFFSET,
                                            {TOP_TEXT_SIZE.x, FLAG_ROW_HEIGHT});
        Text& caption = CreateStyledText(flags, "FlagsCaption", At(CENTRE), FLAG_ROW_LABEL_SIZE,
                                         TextRole::Caption, Theme::MUTED_ON_OVERLAY);
        // Made in the row's centre and then moved by 380, so the caption spans -460 to -300. The
        // bar ends at -280, which leaves 20 between them; the count mirrors this on the right.
        caption.GetComponent<Engine::UI::RectTransform>()->AnchoredPosition = {
            -FLAG_ROW_LABEL_OFFSET, 0.0F};
        // Caption and count are aligned to their outer edges, which puts them on the edges of the
        // 920 wide sentence above.
        caption.Alignment = Engine::UI::TextAnchor::MiddleLeft;
        caption.SetText("Flags");
        auto& flagBar =
            CreateContainer(flags, "FlagProgressSlider", At(CENTRE), NO_OFFSET, FLAG_BAR_SIZE)
                .AddComponent<Engine::UI::Slider>();
        // The range makes the value a share, not a number of flags: 2 of 8 removed is 0.25.
        flagBar.SetRange(0.0F, 1.0F);
        flagBar.SetInteractable(false);
        Theme::StyleProgressBar(flagBar, Theme::ACCENT);
        screen.flagProgressSlider = flagBar;
        Text& count = CreateOverlayText(flags, "FlagCountText", At(CENTRE), FLAG_ROW_LABEL_SIZE,
                                        TextRole::Heading);
        count.GetComponent<Engine::UI::RectTransform>()->AnchoredPosition = {FLAG_ROW_LABEL_OFFSET,
                                                                             0.0F};
        count.Alignment = Engine::UI::TextAnchor::MiddleRight;
        screen.flagCountText = count;

        // Holds the bar and the success mark as siblings, and the widget component itself. Hiding
        // either child therefore leaves the component's own object active, and one can show
        // without the other.
        GameObject& widgetObject =
            CreateContainer(panel, "ProgressWidget", At(0.12F), NO_OFFSET, SHEET_SIZE);
        GameObject& progress =
            CreateContainer(widgetObject, "Progress", At(CENTRE), NO_OFFSET, SHEET_SIZE);
        Theme::AddOverlayPanel(progress);
        CreateOverlayText(progress, "ProgressCaption", At(0.7F), BAR_CAPTION_SIZE,
                          TextRole::Caption);
        // In the 200 high sheet the bar's centre is at 70 and the caption's at 140. The bar ends
        // at 88 and the caption starts at 116, so they keep 28 apart.
        GameObject& sliderObject =
            CreateContainer(progress, "ProgressSlider", At(0.35F), NO_OFFSET, BAR_SIZE);
        auto& slider = sliderObject.AddComponent<Engine::UI::Slider>();
        slider.SetRange(0.0F, 1.0F);
        // Shows the game's progress; the player cannot drag it.
        slider.SetInteractable(false);
        Theme::StyleProgressBar(slider);
        // Made after the bar and centred on the same spot, so the mark is drawn over the bar if
        // both show.
        GameObject& success =
            CreateContainer(widgetObject, "Success", At(CENTRE), NO_OFFSET, SUCCESS_SIZE);
        Theme::AddPill(success, Theme::SUCCESS);
        CreateOverlayText(success, "SuccessText", At(CENTRE), SUCCESS_SIZE, TextRole::Heading);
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
    return BuildOverlay<CountdownPopUp>(parent, [](GameObject& object, CountdownPopUp& popUp) {
        // Everything visible hangs under this child, so hiding it clears the pop-up while the
        // component's own object stays active.
        GameObject& visuals = object.CreateChild("Visuals");
        // Stretched over the whole parent, so the overlay colour covers all that lies behind the
        // countdown.
        visuals.AddComponent<Engine::UI::RectTransform>().Stretch();
        visuals.AddComponent<Engine::UI::Panel>().BackgroundColor = Theme::OVERLAY;
        GameObject& circle =
            CreateContainer(visuals, "Circle", At(CENTRE), NO_OFFSET, COUNTDOWN_SIZE);
        // A pill on a square of 420 has round ends that meet, which makes it a circle.
        Theme::AddPill(circle, Theme::PRIMARY);
        // Shares the circle's anchor and size but is its sibling, made after it, so the number is
        // drawn on top and centred in it.
        Text& text = CreateOverlayText(visuals, "CountdownText", At(CENTRE), COUNTDOWN_SIZE,
                                       TextRole::Display);
        text.FontSize = COUNTDOWN_FONT_SIZE;
        popUp.visualsContainer = visuals;
        popUp.countdownText = text;
    });
}

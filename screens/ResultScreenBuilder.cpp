/*
 * Lays out the results screen: a success and a fail version in the same place at the top, a card
 * with the high-score list below, and a home button. The list holds one hidden template row, and
 * the screen is handed both that row and the function that built it. Rows are put together from
 * parts placed by their left edge, while the other widgets are placed by their centre.
 */
#include "screens/ResultScreenBuilder.h"

#include "engine/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "screens/ChallengeFinishedScreen.h"
#include "screens/GroupResultWidget.h"
#include "screens/ScreenBuildHelpers.h"
#include "screens/ScreenBuilder.h"

namespace {

using Engine::GameObject;
using Engine::Vector2;
using Engine::UI::Text;
using Engine::UI::TextAnchor;
using Engine::UI::TextOverflow;
using namespace ScreenBuildHelpers;
using Theme::TextRole;
using UI::Widgets::GroupResultWidget;

constexpr Vector2 VERSION_SIZE{1000.0F, 420.0F};
constexpr float ROW_HEIGHT = 100.0F;
constexpr int LISTED_ROWS = 10; // the list fits this many rows at full height
// Ten rows of 100 pixels make the list 1000 high. Centred at 0.39 of a 1920 pixel screen it covers
// about 249 to 1249, inside the card, which covers about 230 to 1360 and leaves room for the title
// above the list.
constexpr Vector2 LIST_SIZE{952.0F, ROW_HEIGHT* LISTED_ROWS};
constexpr Vector2 LIST_CARD_SIZE{1000.0F, 1130.0F};
constexpr Vector2 ROW_SIZE{952.0F, ROW_HEIGHT};
constexpr float RANK_SIZE = 64.0F;

// A part of a row at `left` reference pixels from the row's left edge.
GameObject& RowPart(GameObject& row, std::string name, float left, Vector2 size) {
    GameObject& object = row.CreateChild(std::move(name));
    auto& rect = object.AddComponent<Engine::UI::RectTransform>();
    // Both anchors sit on the row's left edge at half height and the pivot on the part's own left
    // edge, so a part grows to the right: a left of 104 and a width of 540 cover 104 to 644.
    rect.AnchorMin = {0.0F, 0.5F};
    rect.AnchorMax = {0.0F, 0.5F};
    rect.Pivot = {0.0F, 0.5F};
    rect.AnchoredPosition = {left, 0.0F};
    rect.SizeDelta = size;
    return object;
}

Text& RowText(GameObject& row, std::string name, float left, float width, TextAnchor alignment) {
    Text& text = RowPart(row, std::move(name), left, {width, 56.0F}).AddComponent<Text>();
    Theme::Style(text, TextRole::Body);
    text.Alignment = alignment;
    // A long group name is cut short here, so that it does not run into the time beside it.
    text.Overflow = TextOverflow::Ellipsis;
    return text;
}

// One version's title at its top, for the scene's text.
Text& CreateVersionTitle(GameObject& version, Engine::Color color) {
    // Room for two lines of a long title.
    Text& title = CreateStyledText(version, "TitleText", {CENTRE, 0.84F},
                                   {Theme::CONTENT_WIDTH, 140.0F}, TextRole::Title, color);
    // Set after the role's style has been applied, so that this size is the one that stays.
    title.FontSize = Theme::HEADING_SIZE * 1.2F;
    return title;
}

} // namespace

// Must be given a parent, which is used without a check. The signature is that of a template
// builder, so the screen can hold a pointer to this function; the scene itself is not needed.
GameObject& ResultScreenBuilder::BuildGroupResultWidget(Engine::Scene& /*scene*/,
                                                        GameObject* parent) {
    GameObject& row = parent->CreateChild("GroupResultWidget");
    auto& rect = row.AddComponent<Engine::UI::RectTransform>();
    // Hangs from the top of the list; the screen stacks the copies below.
    rect.Place(At(1.0F), NO_OFFSET, ROW_SIZE);
    // With the pivot on its top edge the row lies wholly inside the list. A centred pivot would
    // leave half of it, 50 pixels, above the list's edge.
    rect.Pivot = {CENTRE, 1.0F};
    auto& widget = row.AddComponent<GroupResultWidget>();
    auto& rowPanel = row.AddComponent<Engine::UI::Panel>();
    rowPanel.BackgroundColor = Theme::CLEAR;
    rowPanel.CornerRadius = Theme::FIELD_RADIUS;
    // The panel starts in the same colour the widget is given as its plain row colour; change the
    // two together.
    widget.rowPanel = rowPanel;
    widget.rowColor = Theme::CLEAR;
    widget.ownGroupColor = Theme::PRIMARY_TINT;

    // The parts of a 952 pixel row: rank 16 to 80, name 104 to 644, time 656 to 936, which leaves
    // 16 pixels free at either end. Widening one means moving its neighbours.
    GameObject& rank = RowPart(row, "GroupIndexText", 16.0F, {RANK_SIZE, RANK_SIZE});
    widget.rankBadge = Theme::AddPill(rank, Theme::CLEAR);
    Text& rankText = rank.AddComponent<Text>();
    Theme::Style(rankText, TextRole::Body, Theme::MUTED);
    rankText.Style = Engine::UI::FontStyle::Bold;
    rankText.Overflow = TextOverflow::Ellipsis;
    widget.groupIndexText = rankText;
    // The widget's array sets the count, so the theme needs at least as many rank colours.
    for (std::size_t i = 0; i < widget.topRankColors.size(); ++i) {
        widget.topRankColors[i] = Theme::RANK_COLORS[i];
    }
    widget.topRankTextColor = Theme::ON_COLOR;
    widget.rankTextColor = Theme::MUTED;

    widget.groupNameText = RowText(row, "GroupNameText", 104.0F, 540.0F, TextAnchor::MiddleLeft);
    Text& time = RowText(row, "CompletionTimeText", 656.0F, 280.0F, TextAnchor::MiddleRight);
    time.Style = Engine::UI::FontStyle::Bold;
    widget.completionTimeText = time;
    return row;
}

ChallengeFinishedScreen& ResultScreenBuilder::BuildChallengeFinishedScreen(GameObject& parent) {
    return BuildScreen<ChallengeFinishedScreen>(parent, [](GameObject& panel,
                                                           ChallengeFinishedScreen& screen) {
        // Success and fail share one position and size, so they would cover each other if both
        // were shown.
        GameObject& success = CreateContainer(panel, "Success", At(0.83F), NO_OFFSET, VERSION_SIZE);
        CreateVersionTitle(success, Theme::SUCCESS);
        // The caption is created empty, and the centring replaces the left alignment CreateCaption
        // gives it.
        CreateCaption(success, "TimeCaption", {CENTRE, 0.58F}, {}).Alignment =
            TextAnchor::MiddleCenter;
        Text& successText =
            CreateStyledText(success, "SuccessText", {CENTRE, 0.3F}, {Theme::CONTENT_WIDTH, 150.0F},
                             TextRole::Display, Theme::TEXT);
        GameObject& fail = CreateContainer(panel, "Fail", At(0.83F), NO_OFFSET, VERSION_SIZE);
        CreateVersionTitle(fail, Theme::DANGER);
        Text& failText = CreateStyledText(fail, "FailText", {CENTRE, 0.4F},
                                          {Theme::CONTENT_WIDTH, 200.0F}, TextRole::Heading);
        failText.Style = Engine::UI::FontStyle::Normal;

        CreateCard(panel, "HighscoresCard", At(0.414F), LIST_CARD_SIZE);
        CreateStyledText(panel, "HighscoresTitle", At(0.68F), {Theme::CONTENT_WIDTH, 64.0F},
                         TextRole::Heading);
        GameObject& list = CreateContainer(panel, "Highscores", At(0.39F), NO_OFFSET, LIST_SIZE);
        GameObject& templateRow = BuildGroupResultWidget(panel.scene(), &list);

        screen.successContainer = success;
        screen.successText = successText;
        screen.failContainer = fail;
        screen.failText = failText;
        screen.groupResultWidgetTemplate = templateRow.GetComponent<GroupResultWidget>();
        screen.groupResultWidgetBuilder = &ResultScreenBuilder::BuildGroupResultWidget;
        // Hidden while the screen is still being filled, so the template row is already inactive
        // when the screen's components awake.
        templateRow.SetActive(false);

        Bind(ScreenBuilder::CreateButton(panel, "HomeButton", At(0.06F), NO_OFFSET, BUTTON_SIZE,
                                         Theme::ButtonKind::Primary),
             screen, &ChallengeFinishedScreen::Button_Home);
    });
}

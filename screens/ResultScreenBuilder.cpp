/*
 * Lays out the results screen as three stacked blocks, the outcome beside the group's flags, the
 * members' lines and the high scores, and hands the parts to ChallengeFinishedScreen through its
 * fields. BuildGroupResultWidget makes one high-score row; the screen gets a hidden one as its
 * template, and the function itself as its row builder. Objects made later are drawn over earlier
 * ones, so a card is created before the texts that lie on it. The blocks' tops are fixed numbers,
 * so a block that grows means moving those below it.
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

#include <string>
#include <tuple>

namespace {

using Engine::GameObject;
using Engine::Vector2;
using Engine::UI::Text;
using Engine::UI::TextAnchor;
using Engine::UI::TextOverflow;
using namespace ScreenBuildHelpers;
using Theme::TextRole;
using UI::Widgets::GroupResultWidget;

// Top-down, in reference pixels: the version (title, and the time or the
// flags left, beside the group's flags), the members, the high scores.
constexpr float VERSION_TOP = 80.0F;
constexpr Vector2 VERSION_SIZE{1000.0F, 340.0F};
constexpr Vector2 HALF_SIZE{560.0F, 150.0F}; // the time, or the flags left
// The left half spans -476 to 84 around the centre line and the flags 180 to 480, so the two stay
// apart and inside the version's 1000 pixels.
constexpr float HALF_OFFSET = -196.0F;       // its centre left of the screen's
constexpr Vector2 FLAGS_SIZE{300.0F, 96.0F};
constexpr float FLAGS_OFFSET = 330.0F;
// The version ends at 80 + 340 = 420, which leaves a gap of 20 above this card.
constexpr float MEMBERS_TOP = 440.0F;
constexpr int MEMBER_ROWS = 5; // four members and one who left
constexpr float MEMBER_ROW_HEIGHT = 56.0F;
// Header, rows and bottom margin: 88 + 56 * 5 + 16 = 384. The card ends at 440 + 384 = 824, again
// 20 above the next one, so a sixth row needs HIGHSCORES_TOP moved too.
constexpr Vector2 MEMBERS_CARD_SIZE{1000.0F, 88.0F + MEMBER_ROW_HEIGHT* MEMBER_ROWS + 16.0F};
constexpr float HIGHSCORES_TOP = 844.0F;
constexpr float ROW_HEIGHT = 72.0F;
constexpr int LISTED_ROWS = 10; // the list fits this many rows at full height
constexpr Vector2 LIST_SIZE{952.0F, ROW_HEIGHT* LISTED_ROWS};
// 88 for the title, 720 for the rows and 24 below them make 832, so the card reaches from 844 to
// 1676. The list is 48 narrower than the card, 24 on each side.
constexpr Vector2 LIST_CARD_SIZE{1000.0F, 88.0F + LIST_SIZE.y + 24.0F};
constexpr Vector2 ROW_SIZE{952.0F, ROW_HEIGHT};
constexpr float RANK_SIZE = 56.0F;
// Columns of a member's line, from the row's left edge.
constexpr float MEMBER_NAME_LEFT = 24.0F;
// The name ends at 584, the flags take 600 to 740 and the time 744 to 944; widening a column means
// shifting those to its right.
constexpr float MEMBER_NAME_WIDTH = 560.0F;
constexpr float MEMBER_FLAGS_LEFT = 600.0F;
constexpr float MEMBER_FLAGS_WIDTH = 140.0F;
constexpr float MEMBER_TIME_LEFT = 744.0F;
constexpr float MEMBER_TIME_WIDTH = 200.0F;

// A text beside the screen's centre line: centre `offset` to the right.
Text& SideText(GameObject& parent, std::string name, Vector2 anchor, float offset, Vector2 size,
               TextRole role, Engine::Color color = Theme::TEXT) {
    Text& text = CreateStyledText(parent, std::move(name), anchor, size, role, color);
    // Created on the anchor first and then shifted, so a negative offset such as HALF_OFFSET puts
    // the text left of the centre line.
    text.GetComponent<Engine::UI::RectTransform>()->AnchoredPosition = {offset, 0.0F};
    return text;
}

// A part of a row at `left` reference pixels from the row's left edge.
GameObject& RowPart(GameObject& row, std::string name, float left, Vector2 size) {
    GameObject& object = row.CreateChild(std::move(name));
    auto& rect = object.AddComponent<Engine::UI::RectTransform>();
    // Anchor and pivot both sit at the middle of the left edge, so `left` is where the part begins
    // whatever its width, and the part stays centred vertically in rows of different heights.
    rect.AnchorMin = {0.0F, 0.5F};
    rect.AnchorMax = {0.0F, 0.5F};
    rect.Pivot = {0.0F, 0.5F};
    rect.AnchoredPosition = {left, 0.0F};
    rect.SizeDelta = size;
    return object;
}

Text& RowText(GameObject& row, std::string name, float left, float width, TextAnchor alignment) {
    Text& text = RowPart(row, std::move(name), left, {width, 56.0F}).AddComponent<Text>();
    // Styled first, so that the alignment and overflow set below stand whatever the style brings
    // along.
    Theme::Style(text, TextRole::Body);
    text.Alignment = alignment;
    text.Overflow = TextOverflow::Ellipsis;
    return text;
}

// One version's title at its top, for the scene's text.
Text& CreateVersionTitle(GameObject& version, Engine::Color color) {
    // Room for two lines of a long title.
    Text& title = CreateStyledText(version, "TitleText", {CENTRE, 0.78F},
                                   {Theme::CONTENT_WIDTH, 140.0F}, TextRole::Title, color);
    title.FontSize = Theme::HEADING_SIZE * 1.2F;
    return title;
}

} // namespace

// The scene is not used, but the parameter belongs to the signature under which the screen keeps
// this function as its row builder. The parent is dereferenced at once and must not be null.
GameObject& ResultScreenBuilder::BuildGroupResultWidget(Engine::Scene& /*scene*/,
                                                        GameObject* parent) {
    GameObject& row = parent->CreateChild("GroupResultWidget");
    auto& rect = row.AddComponent<Engine::UI::RectTransform>();
    // Hangs from the top of the list; the screen stacks the copies below.
    rect.Place(At(1.0F), NO_OFFSET, ROW_SIZE);
    // With the pivot on the top edge, an offset of 0 puts the row's top on the list's top; a
    // centred pivot would leave half of the row above it.
    rect.Pivot = {CENTRE, 1.0F};
    auto& widget = row.AddComponent<GroupResultWidget>();
    auto& rowPanel = row.AddComponent<Engine::UI::Panel>();
    rowPanel.BackgroundColor = Theme::CLEAR;
    rowPanel.CornerRadius = Theme::FIELD_RADIUS;
    widget.rowPanel = rowPanel;
    widget.rowColor = Theme::CLEAR;
    widget.ownGroupColor = Theme::PRIMARY_TINT;

    // The badge takes 16 to 72, the name 104 to 644 and the time 656 to 936, which leaves 16 free
    // at the right of the 952 wide row. A pill on a square of 56 comes out as a circle.
    GameObject& rank = RowPart(row, "GroupIndexText", 16.0F, {RANK_SIZE, RANK_SIZE});
    widget.rankBadge = Theme::AddPill(rank, Theme::CLEAR);
    Text& rankText = rank.AddComponent<Text>();
    Theme::Style(rankText, TextRole::Body, Theme::MUTED);
    rankText.Style = Engine::UI::FontStyle::Bold;
    rankText.Overflow = TextOverflow::Ellipsis;
    widget.groupIndexText = rankText;
    // The widget's array sets the count, so Theme::RANK_COLORS must have at least as many entries.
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
        // Success and fail share this anchor and size, so one can take the other's place. The
        // flags hang on the panel instead and stay whichever of the two is shown.
        const Vector2 versionAnchor = At(Y(VERSION_TOP + VERSION_SIZE.y * 0.5F));
        GameObject& success =
            CreateContainer(panel, "Success", versionAnchor, NO_OFFSET, VERSION_SIZE);
        CreateVersionTitle(success, Theme::SUCCESS);
        SideText(success, "TimeCaption", {CENTRE, 0.48F}, HALF_OFFSET, {HALF_SIZE.x, 48.0F},
                 TextRole::Caption, Theme::MUTED)
            .Alignment = TextAnchor::MiddleCenter;
        Text& successText = SideText(success, "SuccessText", {CENTRE, 0.22F}, HALF_OFFSET,
                                     HALF_SIZE, TextRole::Display);
        successText.FontSize = Theme::DISPLAY_SIZE * 0.8F; // "04:55.58" within its half
        GameObject& fail = CreateContainer(panel, "Fail", versionAnchor, NO_OFFSET, VERSION_SIZE);
        CreateVersionTitle(fail, Theme::DANGER);
        Text& failText = SideText(fail, "FailText", {CENTRE, 0.3F}, HALF_OFFSET,
                                  {HALF_SIZE.x, 180.0F}, TextRole::Heading);
        failText.Style = Engine::UI::FontStyle::Normal;
        // Measured from the top, while the anchors inside the version count from its bottom: 0.52
        // here is level with the time's caption at 0.48, and 0.78 below is level with the time at
        // 0.22. Change them in pairs.
        SideText(panel, "GroupFlagsCaption", At(Y(VERSION_TOP + VERSION_SIZE.y * 0.52F)),
                 FLAGS_OFFSET, {FLAGS_SIZE.x, 48.0F}, TextRole::Caption, Theme::MUTED);
        Text& flags = SideText(panel, "GroupFlagsText", At(Y(VERSION_TOP + VERSION_SIZE.y * 0.78F)),
                               FLAGS_OFFSET, FLAGS_SIZE, TextRole::Title);
        screen.groupFlagsText = flags;

        GameObject& members =
            CreateCard(panel, "MembersCard", At(Y(MEMBERS_TOP + MEMBERS_CARD_SIZE.y * 0.5F)),
                       MEMBERS_CARD_SIZE);
        // Makes the header and the member rows alike, so that their columns line up. The part
        // names in the list are what FindChild looks up below; a name changed in one place alone
        // leaves a null pointer there.
        const auto memberLine = [&](GameObject& parent, std::string name, float fromTop,
                                    TextRole role) -> GameObject& {
            GameObject& row = parent.CreateChild(std::move(name));
            auto& rect = row.AddComponent<Engine::UI::RectTransform>();
            // Anchored to both top corners, the row is as wide as the card plus SizeDelta.x, so
            // the negative value leaves one GAP free on each side.
            rect.AnchorMin = {0.0F, 1.0F};
            rect.AnchorMax = {1.0F, 1.0F};
            rect.Pivot = {0.5F, 1.0F};
            rect.AnchoredPosition = {0.0F, -fromTop};
            rect.SizeDelta = {-2.0F * Theme::GAP, MEMBER_ROW_HEIGHT};
            for (const auto& [part, left, width, alignment] :
                 {std::tuple{"NameText", MEMBER_NAME_LEFT, MEMBER_NAME_WIDTH,
                             TextAnchor::MiddleLeft},
                  std::tuple{"FlagsText", MEMBER_FLAGS_LEFT, MEMBER_FLAGS_WIDTH,
                             TextAnchor::MiddleCenter},
                  std::tuple{"TimeText", MEMBER_TIME_LEFT, MEMBER_TIME_WIDTH,
                             TextAnchor::MiddleRight}}) {
                Text& text = RowText(row, part, left, width, alignment);
                Theme::Style(text, role, role == TextRole::Caption ? Theme::MUTED : Theme::TEXT);
                // RowText has set this already, but the second Style call comes after it, so it is
                // set again.
                text.Alignment = alignment;
            }
            return row;
        };
        // The header takes 24 to 80 from the card's top, and the first member row starts at 88.
        GameObject& header = memberLine(members, "MembersHeader", 24.0F, TextRole::Caption);
        // The header's first column doubles as the card's heading, so it is styled anew and then
        // aligned left again.
        Theme::Style(*header.FindChild("NameText")->GetComponent<Text>(), TextRole::Heading);
        header.FindChild("NameText")->GetComponent<Text>()->Alignment = TextAnchor::MiddleLeft;
        // Row 4, the last, starts at 88 + 56 * 4 = 312 and ends at 368, which leaves the card's 16
        // at the bottom.
        for (int i = 0; i < MEMBER_ROWS; ++i) {
            GameObject& row =
                memberLine(members, "Member" + std::to_string(i),
                           88.0F + MEMBER_ROW_HEIGHT * static_cast<float>(i), TextRole::Body);
            row.FindChild("TimeText")->GetComponent<Text>()->Style = Engine::UI::FontStyle::Bold;
            // The parts go in by position: the row, then name, flags and time. All three are
            // texts, so swapping two would still compile.
            screen.memberRows.push_back({row, row.FindChild("NameText")->GetComponent<Text>(),
                                         row.FindChild("FlagsText")->GetComponent<Text>(),
                                         row.FindChild("TimeText")->GetComponent<Text>()});
            row.SetActive(false);
        }
        screen.memberColor = Theme::TEXT;
        screen.localMemberColor = Theme::ACCENT;

        CreateCard(panel, "HighscoresCard", At(Y(HIGHSCORES_TOP + LIST_CARD_SIZE.y * 0.5F)),
                   LIST_CARD_SIZE);
        CreateStyledText(panel, "HighscoresTitle", At(Y(HIGHSCORES_TOP + 56.0F)),
                         {Theme::CONTENT_WIDTH, 64.0F}, TextRole::Heading);
        // Starts 88 below the card's top, under the title. It is a child of the panel and not of
        // the card, so moving the card alone would leave it behind.
        GameObject& list =
            CreateContainer(panel, "Highscores", At(Y(HIGHSCORES_TOP + 88.0F + LIST_SIZE.y * 0.5F)),
                            NO_OFFSET, LIST_SIZE);
        GameObject& templateRow = BuildGroupResultWidget(panel.scene(), &list);

        screen.successContainer = success;
        screen.successText = successText;
        screen.failContainer = fail;
        screen.failText = failText;
        screen.groupResultWidgetTemplate = templateRow.GetComponent<GroupResultWidget>();
        screen.groupResultWidgetBuilder = &ResultScreenBuilder::BuildGroupResultWidget;
        // Hidden, since it serves as a pattern for the rows and shows no result of its own.
        templateRow.SetActive(false);

        Bind(ScreenBuilder::CreateButton(panel, "HomeButton", At(0.06F), NO_OFFSET, BUTTON_SIZE,
                                         Theme::ButtonKind::Primary),
             screen, &ChallengeFinishedScreen::Button_Home);
    });
}

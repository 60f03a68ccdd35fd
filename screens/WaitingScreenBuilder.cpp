/*
 * Assembles the waiting room as a tree of child objects under one panel and links the widgets to
 * the fields of WaitingScreen and PlayerInfoWidget. Vertical places are reference pixels from the
 * top to an element's middle, and horizontal offsets count from the middle of a 1080 wide layout.
 * Own row, template row and later copies come from the same row builder, so they share one set of
 * column positions. The template and the callback that makes copies are stored on the screen
 * together with the step between rows, which leaves filling and placing further rows to it.
 */
#include "screens/WaitingScreenBuilder.h"

#include "engine/ui/Button.h"
#include "engine/ui/ModuleGrid.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "screens/PlayerInfoWidget.h"
#include "screens/ScreenBuildHelpers.h"
#include "screens/ScreenBuilder.h"
#include "screens/WaitingScreen.h"

#include <utility>

namespace {

using Engine::GameObject;
using Engine::Vector2;
using Engine::UI::Button;
using Engine::UI::Text;
using Engine::UI::TextAnchor;
using Engine::UI::TextOverflow;
using ScreenBuildHelpers::At;
using ScreenBuildHelpers::Bind;
using ScreenBuildHelpers::BuildScreen;
using ScreenBuildHelpers::BUTTON_SIZE;
using ScreenBuildHelpers::CENTRE;
using ScreenBuildHelpers::CreateCaption;
using ScreenBuildHelpers::CreateCard;
using ScreenBuildHelpers::CreateContainer;
using ScreenBuildHelpers::CreateStyledText;
using ScreenBuildHelpers::NO_OFFSET;
using ScreenBuildHelpers::Y;
using Theme::TextRole;

constexpr float WIDTH = 1000.0F; // of the header card and the rows
constexpr float ROW_HEIGHT = 120.0F;
constexpr float ROW_GAP = Theme::GAP;
// From one member row to the next, downwards.
constexpr Vector2 ROW_STEP{0.0F, -(ROW_HEIGHT + ROW_GAP)};
// Room for four rows, the own one included, each with its gap. The list starts at 706, so it ends
// at 706 + 480 + 4 * ROW_GAP = 1186 + 4 * ROW_GAP. A gap above 20 would push that end past
// JOIN_CARD_TOP at 1266.
constexpr Vector2 LIST_SIZE{WIDTH, 4.0F * (ROW_HEIGHT + ROW_GAP)};
// The card starts at 40 and so ends at 690, 16 above the list. A change of height has to move the
// list's 706 as well.
constexpr Vector2 HEADER_SIZE{WIDTH, 650.0F}; // the column captions at its foot
// The join code's card under the list; the wait for the scan shows there.
constexpr float JOIN_CARD_TOP = 1266.0F;
constexpr Vector2 JOIN_CARD_SIZE{WIDTH, 330.0F};
// Must stay below the card's height of 330: a side of 300 leaves 15 above and below the code.
constexpr float JOIN_CODE_SIDE = 300.0F;
// What the card's width leaves beside the code: one gap to the left of the code, two between code
// and caption, and 32 to the right of the caption.
constexpr Vector2 JOIN_CAPTION_SIZE{WIDTH - JOIN_CODE_SIDE - 3.0F * Theme::GAP - 32.0F, 200.0F};
constexpr Vector2 INFO_SIZE = JOIN_CARD_SIZE;
constexpr Vector2 LEAVE_BUTTON_SIZE{440.0F, 96.0F};
constexpr Vector2 KEY_SIZE{640.0F, 100.0F};
constexpr Vector2 COPY_BUTTON_SIZE{240.0F, 96.0F};
constexpr Vector2 CHALLENGE_SIZE{WIDTH - 64.0F, 110.0F};
constexpr Vector2 STAT_SIZE{440.0F, 64.0F};
constexpr Vector2 STAT_CAPTION_SIZE{440.0F, 40.0F};
constexpr float NUMBER_SIZE = 72.0F; // the start number's circle
constexpr float ACCENT_WIDTH = 12.0F;

// A part of a row, `left` reference pixels from the row's left edge,
// `rise` above its middle.
GameObject& RowPart(GameObject& row, std::string name, float left, float width, float height,
                    float rise = 0.0F) {
    GameObject& object = row.CreateChild(std::move(name));
    auto& rect = object.AddComponent<Engine::UI::RectTransform>();
    // Both anchors and the pivot sit at the middle of the left edge. That makes `left` the part's
    // own left edge and not its centre, and the part stays vertically centred if the row's height
    // changes.
    rect.AnchorMin = {0.0F, 0.5F};
    rect.AnchorMax = {0.0F, 0.5F};
    rect.Pivot = {0.0F, 0.5F};
    rect.AnchoredPosition = {left, rise};
    rect.SizeDelta = {width, height};
    return object;
}

Text& RowText(GameObject& row, std::string name, float left, float width, TextRole role,
              TextAnchor alignment, float rise = 0.0F) {
    // The box is 56 high whatever the role, so `rise` must stay within 32 either way to keep it
    // inside a row of 120.
    Text& text = RowPart(row, std::move(name), left, width, 56.0F, rise).AddComponent<Text>();
    Theme::Style(text, role);
    text.Alignment = alignment;
    text.Overflow = TextOverflow::Ellipsis;
    return text;
}

// Column lefts of a row; the captions above the list use the same.
constexpr float NUMBER_LEFT = 32.0F;
// Each column has to end before the next begins: the number ends at 32 + 72 = 104, the name at
// 504, the state at 726, the flags at 846 and the time at 974, inside the row's 1000. Widening one
// column means shifting those after it.
constexpr float NAME_LEFT = 124.0F;
constexpr float NAME_WIDTH = 380.0F;
constexpr float STATE_LEFT = 516.0F;
constexpr float STATE_WIDTH = 210.0F;
constexpr float FLAGS_LEFT = 736.0F;
constexpr float FLAGS_WIDTH = 110.0F;
constexpr float TIME_LEFT = 850.0F;
constexpr float TIME_WIDTH = 124.0F;

} // namespace

// The row comes back at the top of its parent with its text fields linked but no texts set. A
// caller that wants it elsewhere changes AnchoredPosition afterwards, as the template row does.
PlayerInfoWidget& WaitingScreenBuilder::BuildPlayerInfoWidget(GameObject& parent,
                                                              std::string name) {
    GameObject& row = parent.CreateChild(std::move(name));
    auto& rect = row.AddComponent<Engine::UI::RectTransform>();
    // Stretched between the parent's top corners, with the pivot on the top edge: the zero width
    // in SizeDelta means exactly the parent's width, and a negative y moves the row down by that
    // much.
    rect.AnchorMin = {0.0F, 1.0F};
    rect.AnchorMax = {1.0F, 1.0F};
    rect.Pivot = {0.5F, 1.0F};
    rect.SizeDelta = {0.0F, ROW_HEIGHT};
    rect.AnchoredPosition = NO_OFFSET;
    Theme::AddCard(row);
    auto& widget = row.AddComponent<PlayerInfoWidget>();

    GameObject& number = RowPart(row, "StartNumberText", NUMBER_LEFT, NUMBER_SIZE, NUMBER_SIZE);
    Theme::AddPill(number, Theme::PRIMARY);
    Text& numberText = number.AddComponent<Text>();
    Theme::Style(numberText, TextRole::Body, Theme::ON_COLOR);
    numberText.Style = Engine::UI::FontStyle::Bold;
    numberText.Overflow = TextOverflow::Ellipsis;
    widget.startNumberText = numberText;

    widget.nameText =
        RowText(row, "NameText", NAME_LEFT, NAME_WIDTH, TextRole::Body, TextAnchor::MiddleLeft);

    GameObject& badge = RowPart(row, "PlayerStateText", STATE_LEFT, STATE_WIDTH, 60.0F);
    // The badge starts in the look of state 0. The widget keeps the pill as well as the text,
    // since a state has a colour for each.
    widget.stateBadge = Theme::AddPill(badge, Theme::STATE_COLORS[0]);
    Text& state = badge.AddComponent<Text>();
    Theme::Style(state, TextRole::Caption, Theme::STATE_TEXT_COLORS[0]);
    state.Style = Engine::UI::FontStyle::Bold;
    state.Overflow = TextOverflow::Ellipsis;
    widget.playerStateText = state;
    // The widget's array sets the count, so both Theme tables need at least as many entries, in
    // the same order of states.
    for (std::size_t i = 0; i < widget.stateColors.size(); ++i) {
        widget.stateColors[i] = Theme::STATE_COLORS[i];
        widget.stateTextColors[i] = Theme::STATE_TEXT_COLORS[i];
    }

    widget.targetInfoText = RowText(row, "TargetInfoText", FLAGS_LEFT, FLAGS_WIDTH, TextRole::Body,
                                    TextAnchor::MiddleCenter);
    widget.lastTimeText = RowText(row, "LastTimeText", TIME_LEFT, TIME_WIDTH, TextRole::Body,
                                  TextAnchor::MiddleRight);
    return widget;
}

// The callback fills the panel and links the fields. Its helper lambdas capture by reference and
// are used only while it runs; the row builder it stores on the screen captures nothing and can be
// called later.
WaitingScreen& WaitingScreenBuilder::BuildWaitingScreen(GameObject& parent) {
    // The screen hides the template row when it awakes, after the linking.
    return BuildScreen<WaitingScreen>(parent, [](GameObject& panel, WaitingScreen& waiting) {
        // The panel itself stays clear, so that the camera view shows through
        // once the background is hidden; the cards keep the texts readable.
        panel.GetComponent<Engine::UI::Panel>()->BackgroundColor = Theme::CLEAR;
        // Created before the cards and texts, which makes it the first child added here. It is an
        // object of its own, so hiding it leaves the cards in place.
        waiting.background = ScreenBuilder::CreatePanel(panel, "Background");

        // The position names the card's middle, hence half the height on top of the 40 margin: 40
        // + 325 = 365.
        CreateCard(panel, "HeaderCard", At(Y(40.0F + HEADER_SIZE.y * 0.5F)), HEADER_SIZE);
        Text& name = CreateStyledText(panel, "GroupNameText", At(Y(110.0F)), {WIDTH - 64.0F, 96.0F},
                                      TextRole::Title);
        name.Overflow = TextOverflow::Ellipsis;
        waiting.groupNameText = name;
        Text& key = CreateStyledText(panel, "GroupKeyText", At(Y(215.0F)), KEY_SIZE,
                                     TextRole::Title, Theme::PRIMARY);
        key.Overflow = TextOverflow::Ellipsis;
        key.Alignment = TextAnchor::MiddleLeft;
        // Moves the key left to make room for the copy button on the same line. The key is 640
        // wide and spans -468 to 172 around the middle; the button is 240 wide at 344 and spans
        // 224 to 464.
        key.GetComponent<Engine::UI::RectTransform>()->AnchoredPosition = {-148.0F, 0.0F};
        waiting.groupKeyText = key;
        Button& copy =
            ScreenBuilder::CreateButton(panel, "CopyKeyButton", At(Y(215.0F)), {344.0F, 0.0F},
                                        COPY_BUTTON_SIZE, Theme::ButtonKind::Secondary);
        Bind(copy, waiting, &WaitingScreen::Button_CopyGroupKey);
        // The label is looked up by the name of the button's child. Without a child of that name
        // copyButtonLabel stays unset.
        if (GameObject* label = copy.gameObject().FindChild("Label")) {
            waiting.copyButtonLabel = label->GetComponent<Text>();
        }
        waiting.challengeDescriptionText = CreateStyledText(
            panel, "ChallengeDescriptionText", At(Y(330.0F)), CHALLENGE_SIZE, TextRole::Body);

        // The numbers, each under its caption.
        auto stat = [&](const char* caption, const char* value, float left) -> Text& {
            // The first two arguments are object names, not texts to show. Only the number is
            // returned for linking; the caption is not kept by the screen.
            Text& label = CreateStyledText(panel, caption, At(Y(430.0F)), STAT_CAPTION_SIZE,
                                           TextRole::Caption, Theme::MUTED);
            label.GetComponent<Engine::UI::RectTransform>()->AnchoredPosition = {left, 0.0F};
            Text& number =
                CreateStyledText(panel, value, At(Y(482.0F)), STAT_SIZE, TextRole::Heading);
            number.GetComponent<Engine::UI::RectTransform>()->AnchoredPosition = {left, 0.0F};
            number.Overflow = TextOverflow::Ellipsis;
            return number;
        };
        // The two boxes are 440 wide, so at -240 and 240 they span -460 to -20 and 20 to 460 and
        // leave 40 between them.
        waiting.playerCountText = stat("PlayersCaption", "PlayerCountText", -240.0F);
        waiting.targetProgressText = stat("FlagsCaption", "TargetProgressText", 240.0F);
        Text& time = CreateStyledText(panel, "GroupTimeText", At(Y(580.0F)), {WIDTH - 64.0F, 64.0F},
                                      TextRole::Body, Theme::ACCENT);
        time.Style = Engine::UI::FontStyle::Bold;
        waiting.groupTimeText = time;

        // Captions over the rows' columns, which hold bare numbers.
        auto column = [&](const char* name, float left, float width, TextAnchor alignment) {
            // The list is centred in the 1080 wide layout, so its left edge lies at 40.
            constexpr float LIST_LEFT = (1080.0F - WIDTH) * 0.5F;
            Text& caption = CreateStyledText(panel, name, At(Y(660.0F)), {width, 40.0F},
                                             TextRole::Caption, Theme::MUTED);
            caption.Alignment = alignment;
            // Row columns are measured from the row's left edge, but this text is placed by its
            // middle from the panel's middle. For the state column that gives 40 + 516 + 105 - 540
            // = 121. Using the rows' own constants keeps captions and columns aligned.
            caption.GetComponent<Engine::UI::RectTransform>()->AnchoredPosition = {
                LIST_LEFT + left + width * 0.5F - 540.0F, 0.0F};
        };
        column("StateColumnCaption", STATE_LEFT, STATE_WIDTH, TextAnchor::MiddleCenter);
        column("FlagsColumnCaption", FLAGS_LEFT, FLAGS_WIDTH, TextAnchor::MiddleCenter);
        column("TimeColumnCaption", TIME_LEFT, TIME_WIDTH, TextAnchor::MiddleRight);

        // The list's top is at 706; half its height is added because the container too is placed
        // by its middle.
        GameObject& list = CreateContainer(panel, "PlayerList", At(Y(706.0F + LIST_SIZE.y * 0.5F)),
                                           NO_OFFSET, LIST_SIZE);
        PlayerInfoWidget& local = BuildPlayerInfoWidget(list, "LocalPlayer");
        // Relies on the row builder having given the row its card, whose Panel is recoloured here.
        // Other rows keep the card's usual colour.
        local.GetComponent<Engine::UI::Panel>()->BackgroundColor = Theme::PRIMARY_TINT;
        // The bar covers the first 12 pixels of the row at full height, clear of the number's
        // circle, which starts at 32.
        GameObject& accent =
            RowPart(local.gameObject(), "AccentBar", 0.0F, ACCENT_WIDTH, ROW_HEIGHT);
        Theme::AddPill(accent, Theme::ACCENT);
        // The own row says whose it is: the name moves up for the mark.
        local.nameText.Get()->GetComponent<Engine::UI::RectTransform>()->AnchoredPosition.y = 18.0F;
        // With the name raised by 18, its box spans -10 to 46 around the row's middle, and this
        // one spans -56 to 0. The boxes overlap by 10, but both stay within the row's 60 either
        // way.
        Text& you = RowText(local.gameObject(), "YouText", NAME_LEFT, NAME_WIDTH, TextRole::Caption,
                            TextAnchor::MiddleLeft, -28.0F);
        you.TextColor = Theme::ACCENT;
        you.Style = Engine::UI::FontStyle::Bold;
        waiting.localPlayerWidget = local;
        PlayerInfoWidget& rowTemplate = BuildPlayerInfoWidget(list, "PlayerTemplate");
        // Rows are built at the top of the list, where the own row already is, so the template
        // moves one step down into the second place.
        rowTemplate.GetComponent<Engine::UI::RectTransform>()->AnchoredPosition = ROW_STEP;
        waiting.playerWidgetTemplate = rowTemplate;
        waiting.playerWidgetBuilder = [](Engine::Scene& /*scene*/,
                                         GameObject* under) -> GameObject& {
            // Needs a non-null parent. The copy starts at the top of it, like every new row, and
            // has to be moved by multiples of playerWidgetStep.
            return BuildPlayerInfoWidget(*under, "PlayerCopy").gameObject();
        };
        waiting.playerWidgetStep = ROW_STEP;

        GameObject& joinCard = CreateCard(
            panel, "JoinCodeCard", At(Y(JOIN_CARD_TOP + JOIN_CARD_SIZE.y * 0.5F)), JOIN_CARD_SIZE);
        // The code's quiet zone is its own light border: the card's padding
        // need not hold it.
        GameObject& code =
            CreateContainer(joinCard, "JoinCode", At(CENTRE),
                            {-(JOIN_CARD_SIZE.x - JOIN_CODE_SIDE) * 0.5F + Theme::GAP, 0.0F},
                            {JOIN_CODE_SIDE, JOIN_CODE_SIDE});
        auto& grid = code.AddComponent<Engine::UI::ModuleGrid>();
        grid.DarkColor = Theme::TEXT;
        grid.LightColor = Theme::SURFACE;
        waiting.joinCode = grid;
        Text& joinCaption = CreateStyledText(joinCard, "JoinCaption", At(CENTRE), JOIN_CAPTION_SIZE,
                                             TextRole::Body, Theme::TEXT);
        // The caption's right edge ends 32 inside the card: half the leftover width would put it
        // flush with the edge, and the 32 pulls it back. Its width then leaves two gaps to the
        // code.
        joinCaption.GetComponent<Engine::UI::RectTransform>()->AnchoredPosition = {
            (JOIN_CARD_SIZE.x - JOIN_CAPTION_SIZE.x) * 0.5F - 32.0F, 0.0F};
        joinCaption.Alignment = TextAnchor::MiddleLeft;

        // Takes exactly the join card's rectangle, so the two are meant to be seen in turn.
        GameObject& summary = CreateCard(
            panel, "RunSummary", At(Y(JOIN_CARD_TOP + JOIN_CARD_SIZE.y * 0.5F)), JOIN_CARD_SIZE);
        waiting.runSummaryTitle = CreateStyledText(summary, "TitleText", At(0.66F),
                                                   {WIDTH - 64.0F, 110.0F}, TextRole::Title);
        waiting.runSummaryDetail = CreateStyledText(summary, "DetailText", At(0.3F),
                                                    {WIDTH - 64.0F, 80.0F}, TextRole::Heading);
        waiting.runSummaryContainer = summary;
        waiting.timeUpColor = Theme::ACCENT;
        waiting.allFlagsColor = Theme::SUCCESS;
        // Switched off only after its texts are built and linked; the screen holds the container
        // to bring it back.
        summary.SetActive(false);

        Button& prepare =
            ScreenBuilder::CreateButton(panel, "PrepareButton", At(Y(1684.0F)), NO_OFFSET,
                                        BUTTON_SIZE, Theme::ButtonKind::Primary);
        waiting.prepareButton = prepare;
        Bind(prepare, waiting, &WaitingScreen::Button_StartScanning);
        Button& leave =
            ScreenBuilder::CreateButton(panel, "LeaveButton", At(Y(1808.0F)), NO_OFFSET,
                                        LEAVE_BUTTON_SIZE, Theme::ButtonKind::Secondary);
        waiting.leaveButton = leave;
        Bind(leave, waiting, &WaitingScreen::Button_Leave);
        GameObject& info =
            CreateContainer(panel, "WaitForScanInfoContainer",
                            At(Y(JOIN_CARD_TOP + JOIN_CARD_SIZE.y * 0.5F)), NO_OFFSET, INFO_SIZE);
        // The overlay covers the same rectangle as the join card and the run summary. The text
        // keeps 32 free on both sides.
        Theme::AddOverlayPanel(info);
        CreateStyledText(info, "InfoText", At(0.5F), {WIDTH - 64.0F, INFO_SIZE.y}, TextRole::Body,
                         Theme::ON_OVERLAY);
        waiting.waitForScanInfoContainer = info;
    });
}

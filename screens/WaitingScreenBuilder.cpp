#include "screens/WaitingScreenBuilder.h"

#include "engine/ui/Button.h"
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
using ScreenBuildHelpers::At;
using ScreenBuildHelpers::Bind;
using ScreenBuildHelpers::BuildScreen;
using ScreenBuildHelpers::BUTTON_SIZE;
using ScreenBuildHelpers::CENTRE;
using ScreenBuildHelpers::CreateContainer;
using ScreenBuildHelpers::NO_OFFSET;

// The waiting room packs more lines than the other screens: lower labels.
constexpr Vector2 LABEL_SIZE{960.0F, 110.0F};
constexpr Vector2 CHALLENGE_SIZE{960.0F, 160.0F};
constexpr Vector2 KEY_SIZE{600.0F, 110.0F};
constexpr Vector2 COPY_BUTTON_SIZE{260.0F, 110.0F};
constexpr Vector2 INFO_SIZE{960.0F, 200.0F};
constexpr Vector2 LIST_SIZE{1000.0F, 620.0F};
constexpr float ROW_HEIGHT = 110.0F;
constexpr float ROW_GAP = 12.0F;
// From one member row to the next, downwards.
constexpr Vector2 ROW_STEP{0.0F, -(ROW_HEIGHT + ROW_GAP)};
constexpr Engine::Color ROW_COLOR = Engine::Color::FromBytes(225, 230, 235);
constexpr Engine::Color LOCAL_ROW_COLOR = Engine::Color::FromBytes(200, 225, 245);
// The panel itself stays clear, so that the camera view shows through once
// the background is hidden.
constexpr Engine::Color CLEAR = {0.0F, 0.0F, 0.0F, 0.0F};

// A label of the row, at a fraction of the row's width.
Text& RowText(GameObject& row, std::string name, float widthFraction, float width) {
    Text& text = ScreenBuilder::CreateText(row, std::move(name), {widthFraction, CENTRE}, NO_OFFSET,
                                           {width, ROW_HEIGHT});
    text.FontSize = 34.0F;
    return text;
}

} // namespace

PlayerInfoWidget& WaitingScreenBuilder::BuildPlayerInfoWidget(GameObject& parent,
                                                              std::string name) {
    GameObject& row = parent.CreateChild(std::move(name));
    auto& rect = row.AddComponent<Engine::UI::RectTransform>();
    rect.AnchorMin = {0.0F, 1.0F};
    rect.AnchorMax = {1.0F, 1.0F};
    rect.Pivot = {0.5F, 1.0F};
    rect.SizeDelta = {0.0F, ROW_HEIGHT};
    rect.AnchoredPosition = NO_OFFSET;
    row.AddComponent<Engine::UI::Panel>().BackgroundColor = ROW_COLOR;
    auto& widget = row.AddComponent<PlayerInfoWidget>();
    widget.startNumberText = RowText(row, "StartNumberText", 0.06F, 100.0F);
    widget.nameText = RowText(row, "NameText", 0.3F, 380.0F);
    widget.playerStateText = RowText(row, "PlayerStateText", 0.6F, 220.0F);
    widget.targetInfoText = RowText(row, "TargetInfoText", 0.77F, 140.0F);
    widget.lastTimeText = RowText(row, "LastTimeText", 0.91F, 160.0F);
    return widget;
}

WaitingScreen& WaitingScreenBuilder::BuildWaitingScreen(GameObject& parent) {
    // The screen hides the template row when it awakes, after the linking.
    return BuildScreen<WaitingScreen>(parent, [](GameObject& panel, WaitingScreen& waiting) {
        panel.GetComponent<Engine::UI::Panel>()->BackgroundColor = CLEAR;
        waiting.background = ScreenBuilder::CreatePanel(panel, "Background");

        Text& name =
            ScreenBuilder::CreateText(panel, "GroupNameText", At(0.93F), NO_OFFSET, LABEL_SIZE);
        name.FontSize = 56.0F;
        name.Style = Engine::UI::FontStyle::Bold;
        waiting.groupNameText = name;
        waiting.groupKeyText =
            ScreenBuilder::CreateText(panel, "GroupKeyText", At(0.87F), {-140.0F, 0.0F}, KEY_SIZE);
        Bind(ScreenBuilder::CreateButton(panel, "CopyKeyButton", At(0.87F), {320.0F, 0.0F},
                                         COPY_BUTTON_SIZE, "Copy"),
             waiting, &WaitingScreen::Button_CopyGroupKey);
        waiting.challengeDescriptionText = ScreenBuilder::CreateText(
            panel, "ChallengeDescriptionText", At(0.79F), NO_OFFSET, CHALLENGE_SIZE);
        waiting.playerCountText =
            ScreenBuilder::CreateText(panel, "PlayerCountText", At(0.72F), NO_OFFSET, LABEL_SIZE);
        waiting.groupTimeText =
            ScreenBuilder::CreateText(panel, "GroupTimeText", At(0.67F), NO_OFFSET, LABEL_SIZE);
        waiting.targetProgressText = ScreenBuilder::CreateText(panel, "TargetProgressText",
                                                               At(0.62F), NO_OFFSET, LABEL_SIZE);

        GameObject& list = CreateContainer(panel, "PlayerList", At(0.4F), NO_OFFSET, LIST_SIZE);
        PlayerInfoWidget& local = BuildPlayerInfoWidget(list, "LocalPlayer");
        local.GetComponent<Engine::UI::Panel>()->BackgroundColor = LOCAL_ROW_COLOR;
        waiting.localPlayerWidget = local;
        PlayerInfoWidget& rowTemplate = BuildPlayerInfoWidget(list, "PlayerTemplate");
        rowTemplate.GetComponent<Engine::UI::RectTransform>()->AnchoredPosition = ROW_STEP;
        waiting.playerWidgetTemplate = rowTemplate;
        waiting.playerWidgetBuilder = [](Engine::Scene& /*scene*/,
                                         GameObject* under) -> GameObject& {
            return BuildPlayerInfoWidget(*under, "PlayerCopy").gameObject();
        };
        waiting.playerWidgetStep = ROW_STEP;

        Button& prepare = ScreenBuilder::CreateButton(panel, "PrepareButton", At(0.12F), NO_OFFSET,
                                                      BUTTON_SIZE, "Scan play area");
        waiting.prepareButton = prepare;
        Bind(prepare, waiting, &WaitingScreen::Button_StartScanning);
        GameObject& info =
            CreateContainer(panel, "WaitForScanInfoContainer", At(0.22F), NO_OFFSET, INFO_SIZE);
        info.AddComponent<Engine::UI::Panel>().BackgroundColor = ROW_COLOR;
        ScreenBuilder::CreateText(info, "InfoText", At(CENTRE), NO_OFFSET, INFO_SIZE);
        waiting.waitForScanInfoContainer = info;
    });
}

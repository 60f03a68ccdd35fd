#include "screens/ResultScreenBuilder.h"

#include "engine/Math.h"
#include "engine/ui/Button.h"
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
using namespace ScreenBuildHelpers;
using UI::Widgets::GroupResultWidget;

constexpr Vector2 VERSION_SIZE{960.0F, 400.0F};
constexpr Vector2 LIST_SIZE{960.0F, 900.0F};
constexpr Vector2 ROW_SIZE{960.0F, 90.0F};
constexpr Vector2 RANK_SIZE{120.0F, 90.0F};
constexpr Vector2 NAME_SIZE{540.0F, 90.0F};
constexpr Vector2 TIME_SIZE{300.0F, 90.0F};
constexpr float BIG_FONT_SIZE = 96.0F;

} // namespace

GameObject& ResultScreenBuilder::BuildGroupResultWidget(Engine::Scene& /*scene*/,
                                                        GameObject* parent) {
    GameObject& row = parent->CreateChild("GroupResultWidget");
    auto& rect = row.AddComponent<Engine::UI::RectTransform>();
    // Hangs from the top of the list; the screen stacks the copies below.
    rect.Place(At(1.0F), NO_OFFSET, ROW_SIZE);
    rect.Pivot = {CENTRE, 1.0F};
    auto& widget = row.AddComponent<GroupResultWidget>();
    widget.groupIndexText =
        ScreenBuilder::CreateText(row, "GroupIndexText", {0.06F, CENTRE}, NO_OFFSET, RANK_SIZE);
    widget.groupNameText =
        ScreenBuilder::CreateText(row, "GroupNameText", {0.42F, CENTRE}, NO_OFFSET, NAME_SIZE);
    widget.completionTimeText =
        ScreenBuilder::CreateText(row, "CompletionTimeText", {0.84F, CENTRE}, NO_OFFSET, TIME_SIZE);
    return row;
}

ChallengeFinishedScreen& ResultScreenBuilder::BuildChallengeFinishedScreen(GameObject& parent) {
    return BuildScreen<ChallengeFinishedScreen>(parent, [](GameObject& panel,
                                                           ChallengeFinishedScreen& screen) {
        GameObject& success = CreateContainer(panel, "Success", At(0.8F), NO_OFFSET, VERSION_SIZE);
        Text& successText =
            ScreenBuilder::CreateText(success, "SuccessText", At(0.4F), NO_OFFSET, LABEL_SIZE);
        successText.FontSize = BIG_FONT_SIZE;
        GameObject& fail = CreateContainer(panel, "Fail", At(0.8F), NO_OFFSET, VERSION_SIZE);
        Text& failText =
            ScreenBuilder::CreateText(fail, "FailText", At(0.4F), NO_OFFSET, LABEL_SIZE);

        GameObject& list = CreateContainer(panel, "Highscores", At(0.4F), NO_OFFSET, LIST_SIZE);
        GameObject& templateRow = BuildGroupResultWidget(panel.scene(), &list);

        screen.successContainer = success;
        screen.successText = successText;
        screen.failContainer = fail;
        screen.failText = failText;
        screen.groupResultWidgetTemplate = templateRow.GetComponent<GroupResultWidget>();
        screen.groupResultWidgetBuilder = &ResultScreenBuilder::BuildGroupResultWidget;
        templateRow.SetActive(false);

        Bind(ScreenBuilder::CreateButton(panel, "HomeButton", At(0.07F), NO_OFFSET,
                                         SMALL_BUTTON_SIZE, "Home"),
             screen, &ChallengeFinishedScreen::Button_Home);
    });
}

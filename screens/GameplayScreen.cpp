#include "screens/GameplayScreen.h"

#include "engine/Culture.h"

#include <string>

namespace {

std::string TimeLeftText(float timeLeft, std::int32_t remainingTargets) {
    const std::string flags =
        remainingTargets == 1 ? "the last flag!" : std::to_string(remainingTargets) + " flags";
    return "You have " + Engine::Culture::Current().FormatFixed(timeLeft, 1) +
           " seconds left to reach " + flags;
}

} // namespace

void GameplayScreen::Activate(float timeLimit, int targetCount) {
    remainingTargetCount = targetCount;
    UpdateTimeLeftText(timeLimit);
    GameScreen::Activate();
}

void GameplayScreen::UpdateTimeLeftText(float timeLeft) {
    if (Engine::UI::Text* label = remainingTimeText.Get()) {
        label->SetText(TimeLeftText(timeLeft, remainingTargetCount));
    }
}

void GameplayScreen::ShowRemovalProgress(float progress) {
    if (TargetProgressWidget* widget = progressWidget.Get()) {
        widget->ShowProgress(progress);
    }
}

void GameplayScreen::HideRemovalProgress() {
    if (TargetProgressWidget* widget = progressWidget.Get()) {
        widget->HideProgress();
    }
}

void GameplayScreen::ShowTargetRemoved(int remainingTargets) {
    remainingTargetCount = remainingTargets;
    if (TargetProgressWidget* widget = progressWidget.Get()) {
        widget->ShowCompletion();
    }
}

#include "screens/GameplayScreen.h"

#include "engine/Culture.h"

#include <array>
#include <charconv>
#include <string>

void GameplayScreen::Activate(float timeLimit, int targetCount) {
    remainingTargetCount = targetCount;
    UpdateTimeLeftText(timeLimit);
    GameScreen::Activate();
}

void GameplayScreen::UpdateTimeLeftText(float timeLeft) {
    Engine::UI::Text* label = remainingTimeText.Get();
    if (label == nullptr) {
        return;
    }
    // Called every frame: the sentence is composed in a kept buffer and only
    // copied to the label when it reads differently (every tenth of a second).
    timeLeftText.assign("You have ");
    timeLeftText += Engine::Culture::Current().FormatFixed(timeLeft, 1);
    timeLeftText += " seconds left to reach ";
    if (remainingTargetCount == 1) {
        timeLeftText += "the last flag!";
    } else {
        std::array<char, 16> count{};
        const auto written =
            std::to_chars(count.data(), count.data() + count.size(), remainingTargetCount);
        timeLeftText.append(count.data(), written.ptr);
        timeLeftText += " flags";
    }
    if (label->text() != timeLeftText) {
        label->SetText(timeLeftText);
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

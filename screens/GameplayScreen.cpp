/*
 * Keeps two counts, the run's flags and those still to remove, and derives the sentence, the bar
 * and the count label from them. Activate sets both before the screen is shown; ShowTargetRemoved
 * then overwrites the remaining one. The removal progress goes straight to the widget and leaves
 * the counts alone.
 */
#include "screens/GameplayScreen.h"

#include "engine/Culture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

namespace {

void AppendNumber(std::string& text, std::int32_t number) {
    // A 32-bit number takes at most 11 characters, sign included, so the conversion fits and its
    // error code needs no check.
    std::array<char, 16> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    text.append(digits.data(), written.ptr);
}

} // namespace

void GameplayScreen::Activate(float timeLimit, int targetCount) {
    // The counts go first because the flag progress and the sentence read them; the base's
    // Activate goes last, so that the screen appears with this run's values.
    runTargetCount = targetCount;
    remainingTargetCount = targetCount;
    ShowFlagProgress();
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
        AppendNumber(timeLeftText, remainingTargetCount);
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
    ShowFlagProgress();
    if (TargetProgressWidget* widget = progressWidget.Get()) {
        widget->ShowCompletion();
    }
}

void GameplayScreen::ShowFlagProgress() {
    // Kept within the run's flags whatever the counts say.
    const std::int32_t total = std::max(runTargetCount, 0);
    // Subtracted in 64 bits, since a negative remaining count could overflow 32. With 12 flags and
    // 9 remaining this gives 3, so 0.25 on the bar and "3/12"; 15 remaining would give -3, clamped
    // to 0.
    const auto removed = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{total} - remainingTargetCount, 0, total));
    if (Engine::UI::Slider* slider = flagProgressSlider.Get()) {
        // A run without flags gets an empty bar instead of a division by zero.
        slider->SetValueWithoutNotify(
            total > 0 ? static_cast<float>(removed) / static_cast<float>(total) : 0.0F);
    }
    if (Engine::UI::Text* label = flagCountText.Get()) {
        std::string count;
        AppendNumber(count, removed);
        count += '/';
        AppendNumber(count, total);
        label->SetText(count);
    }
}

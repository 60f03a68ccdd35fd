/*
 * Fills two labels with the outcome of a run, shows them and takes them down on a timer. Show
 * stamps the game time in shownAt, Update compares it with the clock and calls Hide, and Hide puts
 * the stamp back to -1 so that Update idles. Each widget link is tested before use, so an unlinked
 * one is skipped.
 */
#include "screens/RunSummaryPopUp.h"

#include "engine/Culture.h"
#include "engine/Time.h"

#include <algorithm>
#include <cmath>
#include <string>

void RunSummaryPopUp::Awake() {
    SingletonComponent::Awake();
    Hide();
}

void RunSummaryPopUp::Show(int removed, int total, float time) {
    const bool isTimeUp = removed < total;
    if (Engine::UI::Text* label = titleText.Get()) {
        label->SetText(isTimeUp ? timeUpText : allFlagsText);
        label->TextColor = isTimeUp ? timeUpColor : allFlagsColor;
    }
    if (Engine::UI::Text* label = detailText.Get()) {
        // A NaN, infinite or negative time is shown as zero.
        const float seconds = std::isfinite(time) ? std::max(time, 0.0F) : 0.0F;
        label->SetText(std::to_string(removed) + "/" + std::to_string(total) + " flags in " +
                       Engine::Culture::Current().FormatFixed(seconds, 1) + " s");
    }
    if (Engine::GameObject* visuals = visualsContainer.Get()) {
        visuals->SetActive(true);
    }
    // Calling Show again while visible starts the full showSeconds anew.
    shownAt = Engine::Time::time();
}

void RunSummaryPopUp::Hide() {
    shownAt = -1.0F;
    if (Engine::GameObject* visuals = visualsContainer.Get()) {
        visuals->SetActive(false);
    }
}

bool RunSummaryPopUp::IsShowing() const {
    const Engine::GameObject* visuals = visualsContainer.Get();
    return visuals != nullptr && visuals->activeSelf();
}

void RunSummaryPopUp::Update() {
    if (shownAt >= 0.0F && Engine::Time::time() - shownAt > showSeconds) {
        Hide();
    }
}

#include "screens/CountdownPopUp.h"

#include "engine/Time.h"
#include "screens/InvokeCallback.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

void CountdownPopUp::Awake() {
    SingletonComponent<CountdownPopUp>::Awake();
    if (!IsRegisteredInstance()) {
        return;
    }
    Deactivate();
}

void CountdownPopUp::Activate(std::uint8_t countdown, std::function<void()> onCountdownFinished) {
    totalCountdown = countdown;
    onCountdownFinishedCallback = std::move(onCountdownFinished);
    startCountdownTime = Engine::Time::time();
    isCounting = true;
    if (Engine::GameObject* visuals = visualsContainer.Get()) {
        visuals->SetActive(true);
    }
    ShowNumber(totalCountdown - 1);
}

void CountdownPopUp::Deactivate() {
    if (Engine::GameObject* visuals = visualsContainer.Get()) {
        visuals->SetActive(false);
    }
    isCounting = false;
}

void CountdownPopUp::Update() {
    if (!isCounting) {
        return;
    }
    // Single precision, as the clock itself.
    const float left =
        (startCountdownTime - Engine::Time::time()) + static_cast<float>(totalCountdown);
    const auto remaining = static_cast<std::int32_t>(std::floor(left));
    if (remaining > 0) {
        // In the frame of the activation no time has passed yet; the number
        // shown then is the one Activate put up, never one above it.
        ShowNumber(std::min(remaining, totalCountdown - 1));
        return;
    }
    // Cleared first, so that a callback that starts a new count keeps it.
    isCounting = false;
    InvokeCallback(onCountdownFinishedCallback);
}

void CountdownPopUp::ShowNumber(std::int32_t number) {
    if (Engine::UI::Text* label = countdownText.Get()) {
        label->SetText(std::to_string(number));
    }
}

#pragma once

#include "common/SingletonComponent.h"
#include "engine/GameObject.h"
#include "engine/ObjectRef.h"
#include "engine/ui/Text.h"

#include <cstdint>
#include <functional>

// The 3-2-1 countdown before the own run, drawn over whatever screen is
// active. Not a screen: reached through Instance(). It counts on the game
// clock in its per-frame update, so it follows the game's time scale, and
// its object must stay active (only visualsContainer is shown and hidden).
// Main loop only.
//
// Widgets (made by RunScreensBuilder::BuildCountdownPopUp):
//   CountdownPopUp                            this component
//   CountdownPopUp/Visuals                    visualsContainer
//   CountdownPopUp/Visuals/CountdownText      Text: countdownText
class CountdownPopUp : public Common::SingletonComponent<CountdownPopUp> {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::GameObject> visualsContainer;
    Engine::ObjectRef<Engine::UI::Text> countdownText;

    // Shows countdown − 1 at once and counts down one per second of game
    // time; in the first frame more than countdown − 1 seconds later the
    // callback runs, once. The last number stays shown until Deactivate.
    // Activating again while counting restarts with the new values.
    void Activate(std::uint8_t countdown, std::function<void()> onCountdownFinished);
    // Hides the pop-up; a count still running never calls back.
    void Deactivate();

    bool IsCounting() const { return isCounting; }

protected:
    void Awake() override;
    void Update() override;

private:
    void ShowNumber(std::int32_t number);

    std::function<void()> onCountdownFinishedCallback;
    float startCountdownTime{0.0F}; // game clock, seconds
    std::int32_t totalCountdown{0}; // whole seconds
    bool isCounting{false};
};

#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ObjectRef.h"
#include "engine/ui/Slider.h"

// The removal progress of the flag the player is standing at, and a short
// success mark when a flag is removed. A plain component inside the
// gameplay screen; the success mark's time runs on the game clock and only
// while the screen is shown. Main loop only.
//
// Widgets (made by RunScreensBuilder::BuildGameplayScreen):
//   …/ProgressWidget                          this component
//   …/ProgressWidget/Progress                 progressContainer
//   …/ProgressWidget/Progress/ProgressSlider  Slider: progressSlider (0 … 1, not operable)
//   …/ProgressWidget/Success                  showSuccessContainer
//   …/ProgressWidget/Success/SuccessText      Text: the scene's success mark
class TargetProgressWidget : public Engine::Component {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::GameObject> progressContainer;
    Engine::ObjectRef<Engine::UI::Slider> progressSlider;
    Engine::ObjectRef<Engine::GameObject> showSuccessContainer;
    float showSuccessDuration{1.0F}; // seconds

    // progress: the fraction 0 … 1 of the removal time spent at the flag.
    // Hides the success mark; the slider does not notify its listeners.
    void ShowProgress(float progress);
    void HideProgress();
    // Hides the progress and shows the success mark for showSuccessDuration.
    void ShowCompletion();

protected:
    void Awake() override;
    void Update() override;

private:
    static void SetShown(const Engine::ObjectRef<Engine::GameObject>& container, bool isShown);

    float showSuccessStartTime{0.0F}; // game clock, seconds
};

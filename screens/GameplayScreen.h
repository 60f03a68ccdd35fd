#pragma once

#include "engine/ObjectRef.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "screens/GameScreenSingleton.h"
#include "screens/TargetProgressWidget.h"

#include <cstdint>
#include <string>

// Over the AR view during a run: the time left with the flags still to
// remove, the flags removed so far as a bar with its count ("3/12"), the
// removal progress of the flag at hand and a success mark. The
// gameplay state calls Activate and, every frame, UpdateTimeLeftText; the
// target run (ar/ChallengeMonitor) reaches it through Instance() for the
// three progress operations. Main loop only.
//
// Widgets (made by RunScreensBuilder::BuildGameplayScreen):
//   GameplayScreen                      this component; a see-through panel
//   GameplayScreen/RemainingTimeText    Text: remainingTimeText
//   GameplayScreen/FlagProgress/FlagProgressSlider   Slider: flagProgressSlider (0 … 1)
//   GameplayScreen/FlagProgress/FlagCountText        Text: flagCountText
//   GameplayScreen/ProgressWidget       TargetProgressWidget: progressWidget
class GameplayScreen : public GameScreenSingleton<GameplayScreen> {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::UI::Text> remainingTimeText;
    Engine::ObjectRef<TargetProgressWidget> progressWidget;
    // The flags removed in this run, of all its flags.
    Engine::ObjectRef<Engine::UI::Slider> flagProgressSlider;
    Engine::ObjectRef<Engine::UI::Text> flagCountText;

    // timeLimit in seconds; targetCount: the flags of the run. Starts the
    // flag progress at none removed.
    void Activate(float timeLimit, int targetCount);
    // "You have 12.3 seconds left to reach 3 flags", the time with one
    // decimal in the device's number format.
    void UpdateTimeLeftText(float timeLeft);
    // progress: the fraction 0 … 1 of the removal time spent at the flag.
    void ShowRemovalProgress(float progress);
    void HideRemovalProgress();
    // The flag progress follows at once; the count shows in the sentence
    // from the next UpdateTimeLeftText on.
    void ShowTargetRemoved(int remainingTargets);

    std::int32_t RemainingTargetCount() const { return remainingTargetCount; }

private:
    void ShowFlagProgress();

    std::int32_t runTargetCount{0};       // flags of this run
    std::int32_t remainingTargetCount{0}; // flags still to remove in this run
    std::string timeLeftText;             // composed every frame, kept for its buffer
};

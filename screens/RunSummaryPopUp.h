#pragma once

#include "common/SingletonComponent.h"
#include "engine/GameObject.h"
#include "engine/ObjectRef.h"
#include "engine/ui/Text.h"

#include <string>

// How the own run ended ("Time's up!", "4/4 flags in 44.6 s"), shown for a
// moment from the run's end over whatever screen follows, in the top of the
// screen, so that the next run's countdown stays in view below it. Not a
// screen: reached through Instance(). Main loop only.
//
// Widgets (made by RunScreensBuilder::BuildRunSummaryPopUp):
//   RunSummaryPopUp                        this component
//   RunSummaryPopUp/Visuals                visualsContainer
//   RunSummaryPopUp/Visuals/TitleText      Text: titleText
//   RunSummaryPopUp/Visuals/DetailText     Text: detailText
class RunSummaryPopUp : public Common::SingletonComponent<RunSummaryPopUp> {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::GameObject> visualsContainer;
    Engine::ObjectRef<Engine::UI::Text> titleText;
    Engine::ObjectRef<Engine::UI::Text> detailText;
    std::string timeUpText{"Time's up!"};
    std::string allFlagsText{"All flags removed!"};
    Engine::Color timeUpColor{1.0F, 1.0F, 1.0F, 1.0F};
    Engine::Color allFlagsColor{1.0F, 1.0F, 1.0F, 1.0F};
    float showSeconds{3.0F};

    // removed of total flags in time seconds; the run ended at its limit
    // unless every flag was removed.
    void Show(int removed, int total, float time);
    void Hide();
    bool IsShowing() const;

protected:
    void Awake() override;
    void Update() override;

private:
    float shownAt{-1.0F}; // game time; < 0: hidden
};

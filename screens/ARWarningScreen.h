#pragma once

#include "screens/GameScreenSingleton.h"

#include <functional>

// Shown once, the first time the AR view is about to start: the player
// agrees to watch their surroundings while running. Its texts come from the
// scene. Main loop only.
//
// Widgets (made by RunScreensBuilder::BuildARWarningScreen):
//   ARWarningScreen                 this component, with the panel
//   ARWarningScreen/WarningText     Text: the scene's warning text
//   ARWarningScreen/AgreeButton     Button -> Button_Agree
class ARWarningScreen : public GameScreenSingleton<ARWarningScreen> {
public:
    void Activate(std::function<void()> onAgreeButtonPressed);
    void Button_Agree();

private:
    std::function<void()> onAgreeButtonCallback;
};

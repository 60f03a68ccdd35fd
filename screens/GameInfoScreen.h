#pragma once

#include "screens/GameScreenSingleton.h"

#include <functional>

// Shown by the lobby when the group's information arrives; the player
// continues into the waiting room from here. Its texts come from the scene.
// Main loop only.
//
// Widgets (made by ScreenBuilder::BuildGameInfoScreen):
//   GameInfoScreen                   this component, with the panel
//   GameInfoScreen/InfoText          Text: the scene's information text
//   GameInfoScreen/ContinueButton    Button -> Button_Continue
class GameInfoScreen : public GameScreenSingleton<GameInfoScreen> {
public:
    void Activate(std::function<void()> onContinueButtonPressed);
    void Button_Continue();

private:
    std::function<void()> onContinueButtonCallback;
};

/*
 * Keeps the continue callback of the latest activation and runs it when the button is pressed.
 */
#include "screens/GameInfoScreen.h"

#include "screens/InvokeCallback.h"

#include <utility>

void GameInfoScreen::Activate(std::function<void()> onContinueButtonPressed) {
    onContinueButtonCallback = std::move(onContinueButtonPressed);
    GameScreen::Activate();
}

void GameInfoScreen::Button_Continue() {
    InvokeCallback(onContinueButtonCallback);
}

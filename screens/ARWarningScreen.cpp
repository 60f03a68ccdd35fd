/*
 * Holds the agree callback of the latest activation and runs it when the button is pressed.
 */
#include "screens/ARWarningScreen.h"

#include "screens/InvokeCallback.h"

#include <utility>

void ARWarningScreen::Activate(std::function<void()> onAgreeButtonPressed) {
    onAgreeButtonCallback = std::move(onAgreeButtonPressed);
    GameScreen::Activate();
}

void ARWarningScreen::Button_Agree() {
    InvokeCallback(onAgreeButtonCallback);
}

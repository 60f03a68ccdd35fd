/*
 * Keeps one callback for each of its two buttons and runs the one whose button is pressed.
 */
#include "screens/ConfirmAreaScreen.h"

#include "screens/InvokeCallback.h"

#include <utility>

void ConfirmAreaScreen::Activate(std::function<void()> onConfirmButton,
                                 std::function<void()> onCancelButton) {
    // Each activation replaces both callbacks, so none remains from before.
    onConfirmButtonCallback = std::move(onConfirmButton);
    onCancelButtonCallback = std::move(onCancelButton);
    GameScreen::Activate();
}

void ConfirmAreaScreen::Button_Confirm() {
    InvokeCallback(onConfirmButtonCallback);
}

void ConfirmAreaScreen::Button_Cancel() {
    InvokeCallback(onCancelButtonCallback);
}

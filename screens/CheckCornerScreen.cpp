/*
 * Shows the progress of the corner walk as text and passes the cancel press on to the caller's
 * callback.
 */
#include "screens/CheckCornerScreen.h"

#include "screens/InvokeCallback.h"

#include <string>
#include <utility>

void CheckCornerScreen::Activate(std::function<void()> onCancelButtonPressed) {
    onCancelButtonCallback = std::move(onCancelButtonPressed);
    // Clears the count left by an earlier walk.
    ShowProgress(0);
    GameScreen::Activate();
}

void CheckCornerScreen::ShowProgress(int scannedCorners) {
    if (Engine::UI::Text* label = progressText.Get()) {
        label->SetText(std::to_string(scannedCorners) + "/4 corners scanned");
    }
}

void CheckCornerScreen::Button_Cancel() {
    InvokeCallback(onCancelButtonCallback);
}

/*
 * Switches the parts of the area selection screen: surface hint, confirm button and the notice
 * that AR is unavailable. The Show methods store the caller's callback and choose the visible
 * parts, and the Button handlers run that callback. Parts whose reference is empty are skipped.
 */
#include "screens/SelectAreaScreen.h"

#include "screens/InvokeCallback.h"

#include <utility>

void SelectAreaScreen::Activate() {
    // Hides the parts before the base class activates the screen, so that none left over from
    // earlier use appears with it.
    SetSurfaceHintShown(false);
    SetConfirmButtonShown(false);
    SetARUnavailableShown(false);
    GameScreen::Activate();
}

void SelectAreaScreen::ShowSurfaceHint() {
    SetSurfaceHintShown(true);
}

void SelectAreaScreen::ShowConfirmButton(std::function<void()> onConfirmButtonPressed) {
    // Stored before the button appears, so a press finds the new callback. A second call replaces
    // the first one's callback.
    onConfirmButtonCallback = std::move(onConfirmButtonPressed);
    SetConfirmButtonShown(true);
    SetSurfaceHintShown(false);
}

void SelectAreaScreen::Button_Confirm() {
    InvokeCallback(onConfirmButtonCallback);
}

void SelectAreaScreen::ShowARUnavailable(std::function<void()> onBackButtonPressed) {
    onBackButtonCallback = std::move(onBackButtonPressed);
    SetSurfaceHintShown(false);
    SetConfirmButtonShown(false);
    SetARUnavailableShown(true);
}

void SelectAreaScreen::Button_Back() {
    InvokeCallback(onBackButtonCallback);
}

void SelectAreaScreen::Deactivate() {
    SetSurfaceHintShown(false);
    SetConfirmButtonShown(false);
    SetARUnavailableShown(false);
    // Dropping both callbacks also releases whatever they captured.
    onConfirmButtonCallback = nullptr;
    onBackButtonCallback = nullptr;
    GameScreen::Deactivate();
}

void SelectAreaScreen::SetConfirmButtonShown(bool isShown) {
    if (Engine::UI::Button* button = confirmButton.Get()) {
        button->gameObject().SetActive(isShown);
    }
}

void SelectAreaScreen::SetSurfaceHintShown(bool isShown) {
    if (Engine::GameObject* hint = surfaceHintContainer.Get()) {
        hint->SetActive(isShown);
    }
}

void SelectAreaScreen::SetARUnavailableShown(bool isShown) {
    if (Engine::GameObject* notice = arUnavailableContainer.Get()) {
        notice->SetActive(isShown);
    }
}

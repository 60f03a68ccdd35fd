/*
 * Switches the hint's visuals object on and off; without that object Show does nothing and IsShown
 * is false.
 */
#include "screens/TrackingLostHint.h"

void TrackingLostHint::Show(bool isShown) {
    if (Engine::GameObject* visuals = visualsContainer.Get()) {
        visuals->SetActive(isShown);
    }
}

bool TrackingLostHint::IsShown() const {
    const Engine::GameObject* visuals = visualsContainer.Get();
    return visuals != nullptr && visuals->activeSelf();
}

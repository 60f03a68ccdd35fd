/*
 * Shows either the progress slider or a success mark that Update hides again after a set time.
 */
#include "screens/TargetProgressWidget.h"

#include "engine/Time.h"

void TargetProgressWidget::Awake() {
    HideProgress();
}

void TargetProgressWidget::ShowProgress(float progress) {
    // New progress ends a success mark early, so the two are not shown together.
    SetShown(showSuccessContainer, false);
    SetShown(progressContainer, true);
    if (Engine::UI::Slider* slider = progressSlider.Get()) {
        slider->SetValueWithoutNotify(progress);
    }
}

void TargetProgressWidget::HideProgress() {
    SetShown(progressContainer, false);
}

void TargetProgressWidget::ShowCompletion() {
    HideProgress();
    SetShown(showSuccessContainer, true);
    showSuccessStartTime = Engine::Time::time();
}

void TargetProgressWidget::Update() {
    const Engine::GameObject* success = showSuccessContainer.Get();
    // With the default of 1 second, a mark shown at 12.0 is still visible at 13.0 and goes at the
    // first update after that.
    if (success != nullptr && success->activeSelf() &&
        Engine::Time::time() - showSuccessStartTime > showSuccessDuration) {
        SetShown(showSuccessContainer, false);
    }
}

void TargetProgressWidget::SetShown(const Engine::ObjectRef<Engine::GameObject>& container,
                                    bool isShown) {
    if (Engine::GameObject* object = container.Get()) {
        object->SetActive(isShown);
    }
}

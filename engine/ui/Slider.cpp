/*
 * Keeps a value inside its range and reports changes. A drag passes the operability check, then
 * SetValue, which clamps, compares, stores and notifies in that order.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace Engine::UI {

bool Slider::Clamp(float& value) const {
    // std::clamp would let a NaN through.
    if (!std::isfinite(value)) {
        return false;
    }
    value = std::clamp(value, minimum, maximum);
    return true;
}

void Slider::SetRange(float minValue, float maxValue) {
    if (!std::isfinite(minValue) || !std::isfinite(maxValue)) {
        return;
    }
    minimum = minValue;
    maximum = std::max(minValue, maxValue);
    current = std::clamp(current, minimum, maximum);
}

void Slider::SetValue(float value) {
    // Compared after clamping: at 1 in a range of 0 to 1, setting 5 raises nothing.
    if (!Clamp(value) || value == current) {
        return;
    }
    // Stored first, so a listener that reads value() sees the new one.
    current = value;
    RaiseLogged(onValueChanged, "a value-changed listener", current);
}

void Slider::SetValueWithoutNotify(float value) {
    if (Clamp(value)) {
        current = value;
    }
}

bool Slider::SetValueAsDragged(float value) {
    if (!IsOperable()) {
        return false;
    }
    SetValue(value);
    return true;
}

float Slider::NormalizedValue() const {
    return maximum > minimum ? (current - minimum) / (maximum - minimum) : 0.0f;
}

} // namespace Engine::UI

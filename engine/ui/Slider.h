#pragma once

#include "engine/ui/Selectable.h"
#include "support/HandlerList.h"

namespace Engine::UI {

// A value between a minimum and a maximum, drawn as a filled bar with a
// handle. Values outside the range are clamped; non-finite ones ignored.
class Slider : public Selectable {
public:
    Color TrackColor{0.75f, 0.75f, 0.75f, 1.0f};
    Color FillColor{0.3f, 0.55f, 0.95f, 1.0f};
    bool HasHandle{true}; // false: a plain progress bar

    // Raised with the new value whenever it changes through SetValue or a drag.
    Support::HandlerList<void(float)> onValueChanged;

    float minValue() const { return minimum; }
    float maxValue() const { return maximum; }
    // A maximum below the minimum is raised to it; the value is clamped into
    // the new range without a notification.
    void SetRange(float minValue, float maxValue);

    float value() const { return current; }
    // The game's setter: raises onValueChanged when the value changes.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // The player's drag: refused (false) unless the slider is operable;
    // otherwise as SetValue.
    bool SetValueAsDragged(float value);
    // 0 … 1 along the range (0 for an empty range), for the drawer.
    float NormalizedValue() const;

private:
    // The clamped value; false for a non-finite one.
    bool Clamp(float& value) const;

    float minimum{0.0f};
    float maximum{1.0f};
    float current{0.0f};
};

} // namespace Engine::UI

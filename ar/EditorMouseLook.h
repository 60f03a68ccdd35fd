#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

#include <optional>

// Mouse look of the desktop player: while the right mouse button is held,
// moving the mouse turns its object (left/right about world-up, up/down
// about its own right axis, pitch limited to ±80°). Does nothing on the
// phone platform. Main loop only.
class EditorMouseLook : public Engine::Component {
public:
    float degreesPerPixel{0.2f};
    float maxPitchDegrees{80.0f};

protected:
    void Start() override;
    void Update() override;

private:
    float yawDegrees{0.0f};
    float pitchDegrees{0.0f}; // positive looks down
    std::optional<Engine::Vector2> lastPointer;
};

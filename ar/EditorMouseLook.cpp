/*
 * Turns the desktop player by adding mouse movement to a yaw and a pitch angle and rebuilding the
 * rotation from both, so that no roll can build up.
 */
#include "ar/EditorMouseLook.h"

#include "ar/ARPlatform.h"
#include "engine/Input.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

void EditorMouseLook::Start() {
    // Continue from the pose the template gave, not from facing +z.
    const Engine::Vector3 forward = transform().Forward();
    yawDegrees = glm::degrees(std::atan2(forward.x, forward.z));
    pitchDegrees = glm::degrees(std::asin(std::clamp(-forward.y, -1.0f, 1.0f)));
}

void EditorMouseLook::Update() {
    if (!ARPlatform::IsDesktop()) {
        return;
    }
    if (!Engine::Input::GetMouseButton(1)) {
        // Forgetting the pointer makes the next press start from rest; otherwise the view would
        // jump by the distance the mouse moved while released.
        lastPointer.reset();
        return;
    }
    const Engine::Vector2 pointer = Engine::Input::mousePosition();
    if (lastPointer) {
        const Engine::Vector2 moved = pointer - *lastPointer;
        yawDegrees += moved.x * degreesPerPixel;
        // The screen's y grows upwards: moving the mouse up looks up.
        pitchDegrees =
            std::clamp(pitchDegrees - moved.y * degreesPerPixel, -maxPitchDegrees, maxPitchDegrees);
        const Engine::Quaternion yaw = glm::angleAxis(glm::radians(yawDegrees), Engine::VECTOR3_UP);
        const Engine::Quaternion pitch =
            glm::angleAxis(glm::radians(pitchDegrees), Engine::VECTOR3_RIGHT);
        // Pitch is applied first, then yaw about world-up; the other order would tilt the horizon.
        transform().SetRotation(yaw * pitch);
    }
    lastPointer = pointer;
}

#include "ar/EditorPlayer.h"

#include "ar/ARScreens.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

Engine::Vector3 EditorPlayer::Position() const {
    return transform().position();
}

Engine::Vector3 EditorPlayer::Forward() const {
    return transform().Forward();
}

void EditorPlayer::Update() {
    Walk();
    ChangeHeight();
}

void EditorPlayer::Walk() {
    Engine::Vector3 input{Engine::Input::GetAxis("Horizontal"), 0.0f,
                          Engine::Input::GetAxis("Vertical")};
    // Both axes at full make a diagonal of length √2; walking is no faster that way.
    if (glm::length(input) > 1.0f) {
        input = glm::normalize(input);
    }
    // The vertical part is dropped after turning, so a pitched player walks
    // slower rather than into the floor.
    Engine::Vector3 direction = transform().TransformDirection(input);
    direction.y = 0.0f;
    transform().SetPosition(transform().position() +
                            direction * moveSpeed * Engine::Time::deltaTime());
}

void EditorPlayer::ChangeHeight() {
    using Engine::Input;
    const bool isRaising = Input::GetKey(raiseKey) || Input::GetKey(altRaiseKey);
    const bool isLowering = Input::GetKey(lowerKey) || Input::GetKey(altLowerKey);
    const float keys = (isRaising ? 1.0f : 0.0f) - (isLowering ? 1.0f : 0.0f);
    const float change =
        keys * heightSpeed * Engine::Time::deltaTime() + Input::mouseScrollDelta() * heightPerNotch;
    if (change == 0.0f || !std::isfinite(change)) {
        return;
    }
    Engine::Vector3 position = transform().position();
    const float before = position.y;
    position.y =
        std::clamp(position.y + change, lowestHeight, std::max(lowestHeight, highestHeight));
    transform().SetPosition(position);
    // Shown also at a limit, so that a held key says why nothing moves.
    ARScreens::ShowPhoneHeight(position.y, position.y != before);
}

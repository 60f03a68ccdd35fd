#include "ar/EditorPlayer.h"

#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/Transform.h"

Engine::Vector3 EditorPlayer::Position() const {
    return transform().position();
}

Engine::Vector3 EditorPlayer::Forward() const {
    return transform().Forward();
}

void EditorPlayer::Update() {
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

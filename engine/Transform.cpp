/*
 * Stores position, rotation and scale relative to the parent and derives world values by recursing
 * up to the root. Nothing is cached, so a moved ancestor shows in the next read, and each read
 * costs more the deeper the object sits. World setters go the other way: they convert the value
 * into the parent's space and store only the local result.
 */
#include "engine/Transform.h"

#include "engine/GameObject.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace Engine {

namespace {

constexpr float DEGENERATE_LENGTH = 1e-6f;

} // namespace

void Transform::SetLocalRotation(Quaternion value) {
    // Keeps the stored quaternion at unit length, which the conversion to a matrix relies on to
    // give a pure rotation.
    localRotationValue = glm::normalize(value);
}

// Points are scaled first, then rotated, then moved. With scale 2, no rotation and position (5, 0,
// 0), the point (1, 0, 0) lands at (7, 0, 0); moving before scaling would give (12, 0, 0).
glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 matrix = glm::translate(glm::mat4(1.0f), localPositionValue);
    matrix *= glm::mat4_cast(localRotationValue);
    return glm::scale(matrix, localScaleValue);
}

glm::mat4 Transform::localToWorldMatrix() const {
    const Transform* parentTransform = parent();
    return parentTransform != nullptr ? parentTransform->localToWorldMatrix() * LocalMatrix()
                                      : LocalMatrix();
}

// Needs a nonzero scale on every axis up the chain, because a matrix that flattens an axis has no
// inverse.
glm::mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vector3 Transform::position() const {
    const Transform* parentTransform = parent();
    return parentTransform != nullptr ? parentTransform->TransformPoint(localPositionValue)
                                      : localPositionValue;
}

// With an unrotated parent at (10, 0, 0) of scale 2, the world position (14, 0, 0) is stored as
// (2, 0, 0).
void Transform::SetPosition(Vector3 worldPosition) {
    const Transform* parentTransform = parent();
    localPositionValue = parentTransform != nullptr
                             ? parentTransform->InverseTransformPoint(worldPosition)
                             : worldPosition;
}

Quaternion Transform::rotation() const {
    const Transform* parentTransform = parent();
    return parentTransform != nullptr ? parentTransform->rotation() * localRotationValue
                                      : localRotationValue;
}

void Transform::SetRotation(Quaternion worldRotation) {
    const Transform* parentTransform = parent();
    const Quaternion normalized = glm::normalize(worldRotation);
    // World rotation is parent times local, so the parent's inverse goes on the left. Under a
    // parent turned 30 degrees about y, a world turn of 90 degrees is stored as 60. Normalizing
    // again removes the rounding error of the product.
    localRotationValue =
        parentTransform != nullptr
            ? glm::normalize(glm::inverse(parentTransform->rotation()) * normalized)
            : normalized;
}

Vector3 Transform::lossyScale() const {
    const Transform* parentTransform = parent();
    return parentTransform != nullptr ? parentTransform->lossyScale() * localScaleValue
                                      : localScaleValue;
}

// Both steps depend only on the parent's values and the arguments, so neither disturbs the other.
void Transform::SetPositionAndRotation(Vector3 worldPosition, Quaternion worldRotation) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
}

Vector3 Transform::Forward() const {
    return rotation() * VECTOR3_FORWARD;
}

Vector3 Transform::Right() const {
    return rotation() * VECTOR3_RIGHT;
}

Vector3 Transform::Up() const {
    return rotation() * VECTOR3_UP;
}

Transform* Transform::parent() const {
    const GameObject* parentObject = gameObject().parent();
    return parentObject != nullptr ? &parentObject->transform() : nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    gameObject().SetParent(newParent != nullptr ? &newParent->gameObject() : nullptr,
                           worldPositionStays);
}

// A point at the object's own position gives a zero direction, which resets the world rotation to
// identity.
void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
    SetRotation(LookRotation(worldPoint - position(), worldUp));
}

// The fourth component of 1 makes the matrix's translation apply to the point.
Vector3 Transform::TransformPoint(Vector3 localPoint) const {
    return Vector3(localToWorldMatrix() * glm::vec4(localPoint, 1.0f));
}

Vector3 Transform::InverseTransformPoint(Vector3 worldPoint) const {
    return Vector3(worldToLocalMatrix() * glm::vec4(worldPoint, 1.0f));
}

Vector3 Transform::TransformDirection(Vector3 localDirection) const {
    return rotation() * localDirection;
}

Vector3 Transform::InverseTransformDirection(Vector3 worldDirection) const {
    return glm::inverse(rotation()) * worldDirection;
}

Quaternion Transform::LookRotation(Vector3 forward, Vector3 up) {
    if (glm::length(forward) < DEGENERATE_LENGTH) {
        return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    }
    const Vector3 direction = glm::normalize(forward);
    Vector3 upHint = glm::length(up) < DEGENERATE_LENGTH ? VECTOR3_UP : glm::normalize(up);
    // The cross product of two unit vectors shrinks to zero when they are parallel or opposite,
    // and then no sideways axis can be derived from them. Looking along +y with up +y replaces the
    // hint by -z; looking along -y replaces it by +z.
    if (glm::length(glm::cross(upHint, direction)) < DEGENERATE_LENGTH) {
        // Looking straight along up: the object's up becomes the horizontal
        // direction it would have after pitching from facing +z.
        upHint = glm::dot(direction, upHint) > 0.0f ? -VECTOR3_FORWARD : VECTOR3_FORWARD;
        // The replacement can itself lie along the direction when the caller's up is on the z
        // axis: forward +z with up +z gives the hint -z, so +y is used instead.
        if (glm::length(glm::cross(upHint, direction)) < DEGENERATE_LENGTH) {
            upHint = VECTOR3_UP;
        }
    }
    return glm::normalize(glm::quatLookAtLH(direction, upHint));
}

} // namespace Engine

#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

#include <glm/mat4x4.hpp>

namespace Engine {

// Position, rotation and scale of a game object relative to its parent's
// Transform (or the world, for a root). World values are computed through
// the parent chain on every call. Metres, radians; y-up, left-handed world.
// Every object has exactly one; it is the object's first component.
class Transform final : public Component {
public:
    Vector3 localPosition() const { return localPositionValue; }
    void SetLocalPosition(Vector3 value) { localPositionValue = value; }
    Quaternion localRotation() const { return localRotationValue; }
    void SetLocalRotation(Quaternion value);
    Vector3 localScale() const { return localScaleValue; }
    void SetLocalScale(Vector3 value) { localScaleValue = value; }

    Vector3 position() const;
    void SetPosition(Vector3 worldPosition);
    Quaternion rotation() const;
    void SetRotation(Quaternion worldRotation);
    // The world scale, exact while no ancestor combines rotation with a
    // non-uniform scale.
    Vector3 lossyScale() const;
    void SetPositionAndRotation(Vector3 worldPosition, Quaternion worldRotation);

    Vector3 Forward() const; // world +z of this object
    Vector3 Right() const;   // world +x
    Vector3 Up() const;      // world +y

    Transform* parent() const;
    // Same as GameObject::SetParent.
    void SetParent(Transform* newParent, bool worldPositionStays = true);

    // Turns +z towards the world point, keeping +y as close to worldUp as it can.
    void LookAt(Vector3 worldPoint, Vector3 worldUp = VECTOR3_UP);

    Vector3 TransformPoint(Vector3 localPoint) const;
    Vector3 InverseTransformPoint(Vector3 worldPoint) const;
    // Rotation only: neither position nor scale apply to directions.
    Vector3 TransformDirection(Vector3 localDirection) const;
    Vector3 InverseTransformDirection(Vector3 worldDirection) const;

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;

    // The rotation that maps +z onto forward and +y as close to up as it
    // can. A zero forward gives the identity; a forward along up pitches the
    // identity by a quarter turn.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = VECTOR3_UP);

private:
    glm::mat4 LocalMatrix() const;

    Vector3 localPositionValue{0.0f, 0.0f, 0.0f};
    Quaternion localRotationValue{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 localScaleValue{1.0f, 1.0f, 1.0f};
};

} // namespace Engine

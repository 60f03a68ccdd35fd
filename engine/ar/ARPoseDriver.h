#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace Engine {

class ARSession;

// Puts its object at the AR camera's tracked pose (world position and
// rotation) in every frame, as soon as the session has advanced. With a
// Camera on the same object, that camera's field of view is the one through
// which the simulated framework casts screen-point rays; a framework that
// knows the device's lens (WebXR) sets that field of view instead. Main
// loop only.
class ARPoseDriver final : public Component {
public:
    // Moves the object to the tracked pose now.
    void ApplyPose();

protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    ObjectRef<ARSession> session;
};

} // namespace Engine

#include "engine/ar/ARPoseDriver.h"

#include "engine/Transform.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/SimulatedARFramework.h"
#include "engine/physics/Camera.h"

#include <optional>

namespace Engine {

void ARPoseDriver::OnEnable() {
    session = ARSession::FindFor(*this);
    if (session) {
        session->AddPoseDriver(*this);
        ApplyPose();
    }
}

void ARPoseDriver::Update() {
    if (!session) {
        // Repeats the search each frame until a session is found, then registers and applies the
        // pose in that same call.
        OnEnable(); // the session may have come later
        return;
    }
    session->AdvanceFrame(); // moves this driver when it advances
}

void ARPoseDriver::OnDisable() {
    if (session) {
        session->RemovePoseDriver(*this);
    }
    session.Reset();
}

void ARPoseDriver::ApplyPose() {
    if (!session) {
        return;
    }
    const IARCamera& tracked = session->framework().Camera();
    const Pose pose = tracked.CameraPose();
    transform().SetPositionAndRotation(pose.Position, pose.Rotation);
    // A real device's lens sets the view, so that the world lines up with
    // the camera image behind it.
    if (const std::optional<float> lens = tracked.VerticalFieldOfView()) {
        if (Camera* camera = GetComponent<Camera>()) {
            camera->verticalFieldOfView = *lens;
        }
    }
    if (SimulatedARFramework* simulated = session->simulated()) {
        if (const Camera* camera = GetComponent<Camera>()) {
            simulated->DefaultCameraModel().VerticalFieldOfView = camera->verticalFieldOfView;
        }
    }
}

} // namespace Engine

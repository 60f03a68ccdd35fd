#include "engine/ar/ARPoseInput.h"

#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/SimulatedARFramework.h"

namespace Engine {

namespace {

std::optional<Pose>& Scripted() {
    static std::optional<Pose> pose;
    return pose;
}

} // namespace

bool ARPoseInput::Set(const Vector3& position, const Vector3& forward) {
    const Pose pose{position, Transform::LookRotation(forward, VECTOR3_UP)};
    Scripted() = pose;
    const Scene* scene = Scene::Current();
    if (scene == nullptr) {
        return false;
    }
    bool isTaken = false;
    for (ARSession* session : scene->FindObjectsOfType<ARSession>(true)) {
        if (SimulatedARFramework* simulated = session->simulated()) {
            simulated->SetCameraPose(pose);
            session->ApplyPoseToDrivers();
            isTaken = true;
        }
    }
    return isTaken;
}

std::optional<Pose> ARPoseInput::Get() {
    return Scripted();
}

void ARPoseInput::Clear() {
    Scripted().reset();
}

} // namespace Engine

/*
 * Keeps one pose for the whole process, hands each new one to the simulated sessions already in
 * the scene, and lets sessions built later fetch it through Get.
 */
#include "engine/ar/ARPoseInput.h"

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
    return ARSession::ForEachSimulated([&](ARSession& session, SimulatedARFramework& simulated) {
        simulated.SetCameraPose(pose);
        // The session may already have advanced in this frame, and AdvanceFrame would then do
        // nothing more, so the drivers are moved here.
        session.ApplyPoseToDrivers();
    });
}

std::optional<Pose> ARPoseInput::Get() {
    return Scripted();
}

void ARPoseInput::Clear() {
    Scripted().reset();
}

} // namespace Engine

/*
 * Keeps one AR framework in step with the scene's frames and hands its camera pose to the
 * registered drivers. Update and other components may all ask for an advance; the first request of
 * a frame on an active session does the work, in the order screen size, framework, drivers, and
 * later ones return at once. Drivers register and leave through their own enable and disable
 * callbacks. The static lookups search the scene again on each call, so no session pointer is
 * cached.
 */
#include "engine/ar/ARSession.h"

#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/ar/ARPoseDriver.h"
#include "engine/ar/ARPoseInput.h"
#include "engine/ar/ARSimulation.h"
#include "engine/ar/SimulatedARFramework.h"

#include <algorithm>
#include <utility>

namespace Engine {

namespace {

// The function-local static is built on first use, so a factory can be set during static
// initialisation without depending on the order of source files.
ARSession::FrameworkFactory& PlatformFactory() {
    static ARSession::FrameworkFactory factory;
    return factory;
}

} // namespace

// A factory that returns nullptr, like no factory at all, ends in the simulated framework, because
// the constructor called here replaces a null pointer.
ARSession::ARSession()
    : ARSession(PlatformFactory() ? PlatformFactory()() : nullptr) {}

void ARSession::SetFrameworkFactory(FrameworkFactory factory) {
    PlatformFactory() = std::move(factory);
}

ARSession::ARSession(std::unique_ptr<IARFramework> framework)
    : arFramework(std::move(framework)) {
    if (arFramework == nullptr) {
        auto simulatedOne = std::make_unique<SimulatedARFramework>(ARSimulation::Schedule());
        // Taken before the move, which leaves simulatedOne empty; arFramework owns the object from
        // then on.
        simulatedFramework = simulatedOne.get();
        arFramework = std::move(simulatedOne);
        if (const std::optional<Pose> scripted = ARPoseInput::Get()) {
            simulatedFramework->SetCameraPose(*scripted);
        }
    } else {
        // A caller may pass in a simulated framework of its own, which stays scriptable through
        // simulated(); for other frameworks the cast gives nullptr.
        simulatedFramework = dynamic_cast<SimulatedARFramework*>(arFramework.get());
    }
}

void ARSession::Update() {
    AdvanceFrame();
}

void ARSession::AdvanceFrame() {
    // A paused session returns before the frame is recorded, so one that is enabled later in the
    // same frame can still advance in it.
    if (!isActiveAndEnabled()) {
        return;
    }
    const std::int64_t frame = scene().clock().frameCount();
    if (frame == advancedFrame) {
        return;
    }
    // Recorded before the update, so that a state handler or driver that calls AdvanceFrame again
    // returns at once instead of updating twice. The initial -1 lets frame 0, while the scene is
    // being built, advance as well.
    advancedFrame = frame;
    if (simulatedFramework != nullptr) {
        // Copied on every advance so that rays through screen points follow a resized window. The
        // model's field of view comes from ARPoseDriver::ApplyPose instead.
        PerspectiveCamera& model = simulatedFramework->DefaultCameraModel();
        model.ScreenWidth = static_cast<float>(Screen::width());
        model.ScreenHeight = static_cast<float>(Screen::height());
    }
    arFramework->Update(scene().clock().deltaTime());
    ApplyPoseToDrivers();
}

void ARSession::ApplyPoseToDrivers() {
    std::erase_if(poseDrivers, [](const ObjectRef<ARPoseDriver>& driver) { return !driver; });
    // A copy: moving an object may run no callbacks today, but a driver list
    // that changes under the loop would be a trap. The copy goes into a kept
    // buffer (this runs every frame); a nested call, should a driver ever
    // cause one, takes its own.
    if (isApplyingPose) {
        const std::vector<ObjectRef<ARPoseDriver>> drivers = poseDrivers;
        for (const ObjectRef<ARPoseDriver>& driver : drivers) {
            if (ARPoseDriver* alive = driver.Get()) {
                alive->ApplyPose();
            }
        }
        return;
    }
    // Also when a driver throws, the next frame uses the kept buffer again.
    struct Applying {
        ARSession& session;
        explicit Applying(ARSession& owner)
            : session{owner} {
            session.isApplyingPose = true;
        }
        ~Applying() {
            session.driverSnapshot.clear();
            session.isApplyingPose = false;
        }
        Applying(const Applying&) = delete;
        Applying& operator=(const Applying&) = delete;
    } applying{*this};
    driverSnapshot.assign(poseDrivers.begin(), poseDrivers.end());
    // A driver disabled during the loop is still in the snapshot, but its ApplyPose returns early
    // because OnDisable has reset its session. One enabled during the loop is not in it and
    // applies the pose itself in OnEnable.
    for (const ObjectRef<ARPoseDriver>& driver : driverSnapshot) {
        if (ARPoseDriver* alive = driver.Get()) {
            alive->ApplyPose();
        }
    }
}

void ARSession::AddPoseDriver(ARPoseDriver& driver) {
    if (std::find(poseDrivers.begin(), poseDrivers.end(), &driver) == poseDrivers.end()) {
        poseDrivers.emplace_back(driver);
    }
}

void ARSession::RemovePoseDriver(ARPoseDriver& driver) {
    std::erase_if(poseDrivers,
                  [&](const ObjectRef<ARPoseDriver>& entry) { return entry == &driver; });
}

ARSession* ARSession::Current() {
    const Scene* scene = Scene::Current();
    if (scene == nullptr) {
        return nullptr;
    }
    for (ARSession* session : scene->FindObjectsOfType<ARSession>()) {
        if (session->isActiveAndEnabled() && !session->IsDestroyPending()) {
            return session;
        }
    }
    return nullptr;
}

ARSessionState ARSession::state() {
    const ARSession* session = Current();
    return session != nullptr ? session->sessionState() : ARSessionState::None;
}

std::shared_ptr<const ARAvailabilityCheck> ARSession::CheckAvailability() {
    if (ARSession* session = Current()) {
        return session->framework().Session().CheckAvailability();
    }
    auto check = std::make_shared<ARAvailabilityCheck>();
    check->Complete(ARSessionState::None);
    return check;
}

bool ARSession::ForEachSimulated(
    const std::function<void(ARSession&, SimulatedARFramework&)>& visit) {
    const Scene* scene = Scene::Current();
    if (scene == nullptr) {
        return false;
    }
    bool isFound = false;
    for (ARSession* session : scene->FindObjectsOfType<ARSession>(true)) {
        if (SimulatedARFramework* simulated = session->simulated()) {
            visit(*session, *simulated);
            isFound = true;
        }
    }
    return isFound;
}

ARSession* ARSession::FindFor(const Component& component) {
    // A session above the component wins even when it is inactive, so a rig stays with its own
    // session while that is paused. The last lookup also accepts an inactive one, which lets a
    // driver register before its session is enabled.
    if (ARSession* own = component.GetComponentInParent<ARSession>(true)) {
        return own;
    }
    if (ARSession* active = component.scene().FindObjectOfType<ARSession>()) {
        return active;
    }
    return component.scene().FindObjectOfType<ARSession>(true);
}

} // namespace Engine

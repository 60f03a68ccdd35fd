#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/ar/IARFramework.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Engine {

class ARPoseDriver;
class SimulatedARFramework;

// The scene's AR session: owns the AR framework (the simulated one unless
// another is given) and brings it up to the current frame once per frame.
// The other AR components (ARPlaneManager, ARRaycastManager, ARPoseDriver)
// find it among their ancestors, else in the scene. Put it before the
// components that read the tracked pose (the rig does), so that its Update
// runs first; every AR component advances it too before it reads anything.
// A disabled session is paused. Main loop only.
class ARSession final : public Component {
public:
    using FrameworkFactory = std::function<std::unique_ptr<IARFramework>()>;

    ARSession(); // the platform's framework (SetFrameworkFactory), else the simulated one
    explicit ARSession(std::unique_ptr<IARFramework> framework); // nullptr: the simulated one

    // The platform's AR framework for the sessions created from now on (a
    // page with WebXR); none: the simulated one. Set once at start-up.
    static void SetFrameworkFactory(FrameworkFactory factory);

    IARFramework& framework() const { return *arFramework; }
    // The simulated framework, for scripting it; nullptr for a real one.
    SimulatedARFramework* simulated() const { return simulatedFramework; }
    ARSessionState sessionState() const { return arFramework->Session().State(); }

    // Runs the framework's per-frame update the first time it is called in a
    // frame (nothing more in the same frame, nothing while paused), then
    // moves the tracked cameras (ARPoseDriver) to the new pose.
    void AdvanceFrame();

    // The first enabled session of the current scene, or nullptr.
    static ARSession* Current();
    // The state of the current session; None without one.
    static ARSessionState state();
    // Starts the asynchronous availability check of the current session; it
    // completes on a later frame. Without a session the check comes back
    // done, with the state None.
    static std::shared_ptr<const ARAvailabilityCheck> CheckAvailability();
    // The session that a component on the rig uses: the nearest one among
    // its ancestors, else the first in its scene; nullptr when there is none.
    static ARSession* FindFor(const Component& component);
    // Calls `visit` for every session of the current scene (enabled or not)
    // that runs the simulated framework; returns whether there was one.
    static bool
    ForEachSimulated(const std::function<void(ARSession&, SimulatedARFramework&)>& visit);

protected:
    void Update() override;

private:
    friend class ARPoseDriver;
    friend class ARPoseInput;

    void AddPoseDriver(ARPoseDriver& driver);
    void RemovePoseDriver(ARPoseDriver& driver);
    void ApplyPoseToDrivers();

    std::unique_ptr<IARFramework> arFramework;
    SimulatedARFramework* simulatedFramework{nullptr}; // into arFramework
    std::vector<ObjectRef<ARPoseDriver>> poseDrivers;
    std::vector<ObjectRef<ARPoseDriver>> driverSnapshot; // ApplyPoseToDrivers only
    bool isApplyingPose{false};
    std::int64_t advancedFrame{-1};
};

} // namespace Engine

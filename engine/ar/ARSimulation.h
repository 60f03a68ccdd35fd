#pragma once

#include "engine/ar/SimulatedARFramework.h"

namespace Engine {

// The scripted device of desktop and headless runs: how its AR behaves
// (tests, the command line, the automation). Process-wide, like
// ARPoseInput: a schedule set before any AR session exists is taken by the
// simulated sessions created later. Main loop only.
class ARSimulation {
public:
    // For sessions created from now on, and for the simulated sessions of
    // the current scene at once.
    static void SetSchedule(const ARSimulationSchedule& schedule);
    static ARSimulationSchedule Schedule();
    // Back to a phone that supports AR.
    static void Reset();

    // The simulated sessions of the current scene lose tracking for
    // `seconds` (SimulatedARFramework::FOREVER: until RegainTracking);
    // returns whether there was such a session.
    static bool LoseTracking(float seconds);
    static bool RegainTracking();
};

} // namespace Engine

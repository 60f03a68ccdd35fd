/*
 * Registers four console actions that change the simulated AR while the game runs, and removes
 * them by the same names at the end. Three of them replace the whole schedule, while the other one
 * interrupts tracking for a time.
 */
#include "scenes/ARSimulationActions.h"

#include "engine/DebugConsole.h"
#include "engine/ar/ARSimulation.h"

#include <string>

namespace {

// OnDestroy walks this table, so it must list each name that Awake registers; an action left out
// would stay in the console.
constexpr std::string_view ACTIONS[] = {
    ARSimulationActions::WITHOUT_AR, ARSimulationActions::LATE_TRACKING,
    ARSimulationActions::LOSE_TRACKING, ARSimulationActions::NORMAL_DEVICE};

} // namespace

void ARSimulationActions::Awake() {
    Engine::DebugConsole& console = Engine::DebugConsole::Instance();
    console.AddAction(std::string(WITHOUT_AR), [] {
        // Starts from the defaults, so a late start chosen earlier does not carry over.
        Engine::ARSimulationSchedule schedule;
        schedule.AvailabilityResult = Engine::ARSessionState::Unsupported;
        Engine::ARSimulation::SetSchedule(schedule);
    });
    // For rigs created from now on: a session that tracks already keeps doing so.
    console.AddAction(std::string(LATE_TRACKING), [] {
        Engine::ARSimulationSchedule schedule;
        schedule.TrackingStartSeconds = LATE_SECONDS;
        Engine::ARSimulation::SetSchedule(schedule);
    });
    // LATE_SECONDS is both the delay above and the length of this loss. The two labels spell out 5
    // s and have to change with it.
    console.AddAction(std::string(LOSE_TRACKING),
                      [] { Engine::ARSimulation::LoseTracking(LATE_SECONDS); });
    // A session that found no AR checks again and then starts tracking.
    console.AddAction(std::string(NORMAL_DEVICE), [] {
        // The default schedule goes in first, so that the new check for AR runs under it.
        Engine::ARSimulation::SetSchedule(Engine::ARSimulationSchedule{});
        Engine::ARSimulation::RegainTracking();
    });
}

void ARSimulationActions::OnDestroy() {
    Engine::DebugConsole& console = Engine::DebugConsole::Instance();
    for (const std::string_view name : ACTIONS) {
        console.RemoveAction(name);
    }
}

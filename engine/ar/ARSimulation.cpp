/*
 * Stores the schedule that new simulated sessions start with, and passes schedule changes and
 * tracking commands on to those in the current scene.
 */
#include "engine/ar/ARSimulation.h"

#include "engine/ar/ARSession.h"

namespace Engine {

namespace {

ARSimulationSchedule& Scripted() {
    static ARSimulationSchedule schedule;
    return schedule;
}

} // namespace

void ARSimulation::SetSchedule(const ARSimulationSchedule& schedule) {
    Scripted() = schedule;
    ARSession::ForEachSimulated(
        [&](ARSession&, SimulatedARFramework& simulated) { simulated.SetSchedule(schedule); });
}

ARSimulationSchedule ARSimulation::Schedule() {
    return Scripted();
}

void ARSimulation::Reset() {
    // Unlike SetSchedule, this leaves existing sessions with the schedule they have.
    Scripted() = ARSimulationSchedule{};
}

bool ARSimulation::LoseTracking(float seconds) {
    // Nothing is stored, so a session created afterwards starts without the loss.
    return ARSession::ForEachSimulated(
        [&](ARSession&, SimulatedARFramework& simulated) { simulated.LoseTracking(seconds); });
}

bool ARSimulation::RegainTracking() {
    return ARSession::ForEachSimulated(
        [](ARSession&, SimulatedARFramework& simulated) { simulated.RegainTracking(); });
}

} // namespace Engine

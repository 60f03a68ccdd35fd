/*
 * Gives session states a readable text, matching each enumerator by hand, so a new state needs its
 * own case here.
 */
#include "engine/ar/ARSessionState.h"

namespace Engine {

std::string ToString(ARSessionState state) {
    switch (state) {
    case ARSessionState::None:
        return "None";
    case ARSessionState::Unsupported:
        return "Unsupported";
    case ARSessionState::CheckingAvailability:
        return "CheckingAvailability";
    case ARSessionState::NeedsInstall:
        return "NeedsInstall";
    case ARSessionState::Installing:
        return "Installing";
    case ARSessionState::Ready:
        return "Ready";
    case ARSessionState::SessionInitializing:
        return "SessionInitializing";
    case ARSessionState::SessionTracking:
        return "SessionTracking";
    }
    // Reached by values that no case names, such as a cast from 9, which gives "9".
    return std::to_string(static_cast<std::int32_t>(state));
}

} // namespace Engine

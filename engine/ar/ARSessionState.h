#pragma once

#include <cstdint>
#include <string>

namespace Engine {

// Where the device's AR support stands, as the AR framework reports it.
enum class ARSessionState : std::int32_t {
    None = 0,                 // not yet checked
    Unsupported = 1,          // the device cannot run AR
    CheckingAvailability = 2, // an availability check is running
    NeedsInstall = 3,         // AR software is missing on the device
    Installing = 4,
    Ready = 5,               // available, session not yet started
    SessionInitializing = 6, // session started, not yet tracking
    SessionTracking = 7,     // the camera pose and planes are being tracked
};

// The name as the enumeration spells it ("SessionTracking"); the decimal
// number for a value outside the enumeration.
std::string ToString(ARSessionState state);

} // namespace Engine

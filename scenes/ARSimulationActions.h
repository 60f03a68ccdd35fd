#pragma once

#include "engine/Component.h"

#include <string_view>

// Debug-console actions that script the simulated phone's AR, so that an
// automation script (its "console" command) or a developer at the console
// can play the game on a device without AR, with a late start of tracking,
// or with tracking lost for a while in the middle of the corner walk or a
// run. Registered for as long as the component lives. Main loop only.
class ARSimulationActions : public Engine::Component {
public:
    static constexpr std::string_view WITHOUT_AR = "AR: device without AR";
    static constexpr std::string_view LATE_TRACKING = "AR: tracking starts 5 s late";
    static constexpr std::string_view LOSE_TRACKING = "AR: lose tracking for 5 s";
    static constexpr std::string_view NORMAL_DEVICE = "AR: device with AR";
    static constexpr float LATE_SECONDS = 5.0F;

protected:
    void Awake() override;
    void OnDestroy() override;
};

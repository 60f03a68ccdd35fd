#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/RoutineTask.h"
#include "engine/ar/ARSessionState.h"

#include <string>

// Logs whether AR is available and tracking, on the AR rig. Its check does not
// start by itself: the scanning state starts it once the rig exists
// (InvokeRestartTesting), and the debug-console action "Restart Testing 2"
// starts it again. Main loop only.
class ARAvailabilityTester : public Engine::Component {
public:
    static constexpr const char* RESTART_ACTION = "Restart Testing 2";

    // Restarts the check on the last tester that has started. Asked before
    // any tester has started (the rig was created in this frame), the
    // restart waits for the tester's start.
    static void InvokeRestartTesting();
    // The last tester that has started; none before.
    static ARAvailabilityTester* Instance() { return instance.Get(); }

    // Handler shape of the AR framework's state change: logs the framework's
    // current state (not the notification's) as one line.
    void ARState(Engine::ARSessionState changedState);
    // The line that ARState writes for a state; the trailing blanks belong to
    // the texts.
    static std::string ARStateMessage(Engine::ARSessionState state);

protected:
    void Start() override;
    void OnDisable() override;

private:
    void RestartTesting();
    Engine::RoutineTask IE_CheckAvailability();
    Engine::ARSessionState CurrentState() const;

    static inline Engine::ObjectRef<ARAvailabilityTester> instance;
    static inline bool isRestartPending{false};
};

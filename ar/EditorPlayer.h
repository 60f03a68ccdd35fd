#pragma once

#include "ar/IPlayer.h"
#include "engine/Component.h"
#include "engine/Key.h"

// The desktop pose source: its own object, moved level over the floor by the
// "Horizontal" and "Vertical" axes relative to where it faces. A person holds
// the phone low to reach a low flag and high for a high one; here the raise
// and lower keys and the mouse wheel do that, between lowestHeight and
// highestHeight, and every change is shown on screen. Main loop only.
class EditorPlayer : public Engine::Component, public IPlayer {
public:
    float moveSpeed{0.0f};      // metres per second at full axis; set by the template
    float heightSpeed{1.0f};    // metres per second while a height key is held
    float heightPerNotch{0.1f}; // metres per wheel notch
    float lowestHeight{0.3f};   // metres above the floor: crouching with the phone
    float highestHeight{2.3f};  // metres: the phone held up at arm's length
    Engine::Key raiseKey{Engine::Key::E};
    Engine::Key lowerKey{Engine::Key::Q};
    Engine::Key altRaiseKey{Engine::Key::PageUp};
    Engine::Key altLowerKey{Engine::Key::PageDown};

    Engine::Vector3 Position() const override;
    Engine::Vector3 Forward() const override;

protected:
    void Update() override;

private:
    void Walk();
    void ChangeHeight();
};

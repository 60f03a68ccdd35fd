#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "screens/GameScreen.h"

#include <memory>
#include <vector>

// The screen manager, a component on the UI root. When it is created (its
// Awake) it initialises every GameScreen below it, inactive ones included,
// in depth-first order, which hides them all; afterwards it shows at most
// one at a time. The scene builder adds it while the scene is being built
// (or adds it after the screens), so that every screen exists by then.
//
// The active screen is one value for the whole application, shared by all
// managers. Main loop only.
class ScreenStateMachine : public Engine::Component {
public:
    using GameScreenState = GameScreen::GameScreenState;

    // Appends without a check for duplicates.
    void RegisterScreenState(const std::shared_ptr<GameScreenState>& state);
    // Shows nextState and hides every other registered screen that is
    // showing; nextState becomes the active screen even when it is not
    // registered here. Activating the active screen again changes nothing.
    void ActivateScreen(const std::shared_ptr<GameScreenState>& nextState);
    // Hides the screen and leaves no screen active, but only when it is the
    // active one.
    void DeactivateScreen(const std::shared_ptr<GameScreenState>& state);

    // Whether a tap at the screen point (pixels, origin bottom-left) lands
    // on the active screen; false while none is active.
    static bool PointerClickIsBlockedByActiveScreen(Engine::Vector2 position);
    static bool AnyScreenIsShowing();
    // The active screen's state, or nullptr (also once its screen is gone).
    static std::shared_ptr<GameScreenState> ActiveScreenState();

    // The registered states in registration order; entries of destroyed
    // screens read as nullptr.
    std::vector<std::shared_ptr<GameScreenState>> States() const;

protected:
    void Awake() override;

private:
    std::vector<std::weak_ptr<GameScreenState>> states;
    static inline std::weak_ptr<GameScreenState> activeScreenState;
};

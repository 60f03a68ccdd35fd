/*
 * Keeps the registered screen states and switches between them so that one screen replaces
 * another. Awake collects the states from the screens below this object; ActivateScreen and
 * DeactivateScreen then drive their Show and Hide. States are held weakly, so the manager does not
 * keep them alive, and the active one is a static shared by all managers.
 */
#include "screens/ScreenStateMachine.h"

#include "engine/GameObject.h"

namespace {

// The active state, or none once its screen is gone (someone may still hold
// the state object itself).
std::shared_ptr<GameScreen::GameScreenState>
LiveState(const std::weak_ptr<GameScreen::GameScreenState>& state) {
    std::shared_ptr<GameScreen::GameScreenState> live = state.lock();
    return live != nullptr && live->screen() != nullptr ? live : nullptr;
}

} // namespace

void ScreenStateMachine::Awake() {
    // Starting from an empty list keeps a repeated Awake from registering states twice. The reset
    // also clears the active screen for other managers, as that value is static.
    states.clear();
    activeScreenState.reset();
    // Inactive panels too: the scene may build some screens hidden.
    for (GameScreen* screen : gameObject().GetComponentsInChildren<GameScreen>(true)) {
        RegisterScreenState(screen->Initialize());
    }
}

void ScreenStateMachine::RegisterScreenState(const std::shared_ptr<GameScreenState>& state) {
    states.push_back(state);
}

void ScreenStateMachine::ActivateScreen(const std::shared_ptr<GameScreenState>& nextState) {
    // Also true when nextState is null and nothing is active. A null nextState with a screen
    // active hides the showing screens and leaves none active.
    if (nextState == activeScreenState.lock()) {
        return;
    }
    // Copied first: a screen's Hide or Show may register further states.
    const std::vector<std::weak_ptr<GameScreenState>> registered = states;
    for (const auto& entry : registered) {
        const std::shared_ptr<GameScreenState> state = entry.lock();
        if (state == nullptr) {
            continue;
        }
        // Runs in registration order: with A registered before C and C showing, activating A shows
        // A before C is hidden.
        if (state == nextState) {
            state->Show();
        } else if (state->IsShowing()) {
            state->Hide();
        }
    }
    // Assigned last, so during the Show and Hide calls above the previous screen still counts as
    // active.
    activeScreenState = nextState;
}

void ScreenStateMachine::DeactivateScreen(const std::shared_ptr<GameScreenState>& state) {
    const std::shared_ptr<GameScreenState> active = activeScreenState.lock();
    // The null test is needed because a null state would equal the empty active one.
    if (state == nullptr || state != active) {
        return;
    }
    state->Hide();
    activeScreenState.reset();
}

bool ScreenStateMachine::PointerClickIsBlockedByActiveScreen(Engine::Vector2 position) {
    const std::shared_ptr<GameScreenState> active = LiveState(activeScreenState);
    return active != nullptr && active->IsBlockingInteraction(position);
}

bool ScreenStateMachine::AnyScreenIsShowing() {
    return LiveState(activeScreenState) != nullptr;
}

std::shared_ptr<ScreenStateMachine::GameScreenState> ScreenStateMachine::ActiveScreenState() {
    return LiveState(activeScreenState);
}

std::vector<std::shared_ptr<ScreenStateMachine::GameScreenState>>
ScreenStateMachine::States() const {
    std::vector<std::shared_ptr<GameScreenState>> result;
    result.reserve(states.size());
    for (const auto& entry : states) {
        result.push_back(entry.lock());
    }
    return result;
}

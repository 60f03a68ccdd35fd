/*
 * Links a screen to the state machine above it. Activate and Deactivate only pass the screen's
 * state object to the machine; the game object is switched on or off in Show and Hide, which that
 * state calls back. The state reaches its screen through a reference checked on each use, so it
 * may outlive the screen and then does nothing and reports not showing.
 */
#include "screens/GameScreen.h"

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "screens/ScreenStateMachine.h"

void GameScreen::GameScreenState::Show() {
    if (GameScreen* target = instance.Get()) {
        target->Show();
    }
}

void GameScreen::GameScreenState::Hide() {
    if (GameScreen* target = instance.Get()) {
        target->Hide();
    }
}

bool GameScreen::GameScreenState::IsBlockingInteraction(Engine::Vector2 position) const {
    const GameScreen* target = instance.Get();
    // A screen that is not interactable blocks nothing, even inside its rectangle.
    if (target == nullptr || !target->isInteractable) {
        return false;
    }
    return target->IsInScreenRect(position);
}

bool GameScreen::GameScreenState::IsShowing() const {
    const GameScreen* target = instance.Get();
    return target != nullptr && target->IsShowing();
}

// Must run before Activate, as it sets the manager and the state used there. The object is
// switched off here, so a screen starts hidden.
std::shared_ptr<GameScreen::GameScreenState> GameScreen::Initialize() {
    screenRect = GetComponent<Engine::UI::RectTransform>();
    manager = GetComponentInParent<ScreenStateMachine>(true);
    gameObject().SetActive(false);
    state = std::make_shared<GameScreenState>(*this);
    return state;
}

void GameScreen::Activate() {
    if (ScreenStateMachine* target = manager.Get()) {
        target->ActivateScreen(state);
    } else {
        Engine::Debug::LogWarning("Screen has no ScreenStateMachine to activate it", this);
    }
}

void GameScreen::Deactivate() {
    if (ScreenStateMachine* target = manager.Get()) {
        target->DeactivateScreen(state);
    }
}

void GameScreen::Show() {
    gameObject().SetActive(true);
    isShowing = true;
}

void GameScreen::Hide() {
    gameObject().SetActive(false);
    isShowing = false;
}

bool GameScreen::IsInScreenRect(Engine::Vector2 position) const {
    const Engine::UI::RectTransform* rect = screenRect.Get();
    if (rect == nullptr) {
        return false;
    }
    return rect->ContainsScreenPoint(position);
}

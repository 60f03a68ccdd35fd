#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"
#include "engine/ui/RectTransform.h"

#include <memory>

class ScreenStateMachine;

// The base of every full-screen panel of the game flow: a component on the
// panel's object, which also carries the panel's RectTransform. The
// ScreenStateMachine among the panel's ancestors calls Initialize when it is
// created (the panel is hidden from then on) and shows at most one screen at
// a time. Main loop only.
class GameScreen : public Engine::Component {
public:
    // The manager's view of one screen. Owned by its screen (shared, so that
    // the manager's weak references read as none once the screen is gone).
    class GameScreenState {
    public:
        explicit GameScreenState(GameScreen& screen)
            : instance(screen) {}
        GameScreenState(const GameScreenState&) = delete;
        GameScreenState& operator=(const GameScreenState&) = delete;

        // The screen's own Show (not virtual).
        void Show();
        // The screen's virtual Hide.
        void Hide();
        // Whether a tap at the screen point (pixels, origin bottom-left)
        // lands on this screen: never for a screen that is not interactable.
        bool IsBlockingInteraction(Engine::Vector2 position) const;
        // False once the screen is gone.
        bool IsShowing() const;

        // nullptr once the screen is destroyed.
        GameScreen* screen() const { return instance.Get(); }

    private:
        Engine::ObjectRef<GameScreen> instance;
    };

    // Whether the screen blocks pointer clicks that land on it; set by the
    // scene builder.
    bool isInteractable{true};

    bool IsShowing() const { return isShowing; }

    // Caches the panel's rectangle and the manager, hides the panel and
    // creates the screen's state.
    virtual std::shared_ptr<GameScreenState> Initialize();

    // Asks the manager to make this the only screen shown.
    void Activate();
    // Hides this screen if it is the active one; otherwise nothing happens.
    void Deactivate();
    // Activates the panel's object, then marks the screen showing.
    void Show();
    // Deactivates the panel's object, then marks the screen not showing.
    virtual void Hide();

    // Whether the screen point (pixels, origin bottom-left) lies in the
    // panel's rectangle: lower edges inside, upper edges outside. False
    // before Initialize or without a rectangle.
    bool IsInScreenRect(Engine::Vector2 position) const;

    const std::shared_ptr<GameScreenState>& stateInstance() const { return state; }
    ScreenStateMachine* screenStateMachine() const { return manager.Get(); }

private:
    Engine::ObjectRef<Engine::UI::RectTransform> screenRect;
    std::shared_ptr<GameScreenState> state;
    Engine::ObjectRef<ScreenStateMachine> manager;
    bool isShowing{false};
};

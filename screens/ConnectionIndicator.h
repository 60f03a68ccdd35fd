#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ObjectRef.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <functional>
#include <string>
#include <vector>

// A banner above the screen's main action while the connection to the
// server is lost and the client is making a new one, saying so and why the
// actions that need the server are off: those buttons (serverActions) are
// made non-interactable until the connection is back, then given back
// exactly those it took. Drawn over the screens; while hidden it takes no
// taps. Main loop only.
//
// Widgets (made by ConnectionIndicator::Build):
//   ConnectionIndicator                          this component
//   ConnectionIndicator/Banner                   banner, shown while reconnecting
//   ConnectionIndicator/Banner/ConnectionText    Text: connectionText
//   ConnectionIndicator/Banner/ReasonText        Text: reasonText
class ConnectionIndicator : public Engine::Component {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::GameObject> banner;
    Engine::ObjectRef<Engine::UI::Text> connectionText;
    Engine::ObjectRef<Engine::UI::Text> reasonLabel;
    std::string reconnectingText{"Connection lost \u2013 reconnecting\u2026"};
    std::string reasonText{"What needs the server waits until it is back."};
    // Whether the client has lost its connection and is making a new one.
    std::function<bool()> isReconnecting;
    std::vector<Engine::ObjectRef<Engine::UI::Button>> serverActions;

    // Builds the banner under parent (a canvas); build it after the screens,
    // so that it is drawn over them.
    static ConnectionIndicator& Build(Engine::GameObject& parent);

    bool IsShowing() const;

protected:
    void Update() override;

private:
    // The buttons this indicator turned off, to be turned on again.
    std::vector<Engine::ObjectRef<Engine::UI::Button>> heldActions;
};

#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ObjectRef.h"
#include "engine/ui/Text.h"

#include <functional>
#include <string>

// A thin line at the top of every screen while the connection to the
// server is lost and the client is making a new one; it goes when the
// connection is back. Drawn over the screens; while hidden it takes no
// taps. Main loop only.
//
// Widgets (made by ConnectionIndicator::Build):
//   ConnectionIndicator                     the strip (this component)
//   ConnectionIndicator/ConnectionText      Text: connectionText
class ConnectionIndicator : public Engine::Component {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::UI::Text> connectionText;
    std::string reconnectingText{"Connection lost \u2013 reconnecting\u2026"};
    // Whether the client has lost its connection and is making a new one.
    std::function<bool()> isReconnecting;

    // Builds the strip under parent (a canvas); build it after the screens,
    // so that it is drawn over them.
    static ConnectionIndicator& Build(Engine::GameObject& parent);

    bool IsShowing() const;

protected:
    void Update() override;
};

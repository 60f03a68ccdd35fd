#pragma once

#include "engine/ObjectRef.h"
#include "engine/ui/InputField.h"
#include "screens/GameScreenSingleton.h"

// An older user-name screen; no state activates it. Main loop only.
//
// Widgets (made by ScreenBuilder::BuildConnectionScreen):
//   ConnectionScreen                   this component, with the panel
//   ConnectionScreen/NameInput         InputField: usernameField
//   ConnectionScreen/ConnectButton     Button -> ButtonConnectToServer
class ConnectionScreen : public GameScreenSingleton<ConnectionScreen> {
public:
    // Set in the scene.
    Engine::ObjectRef<Engine::UI::InputField> usernameField;

    // Locks the name field and deactivates the screen.
    void ButtonConnectToServer();
};

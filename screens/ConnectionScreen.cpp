/*
 * Handles the connect press; it neither reads nor sends the name.
 */
#include "screens/ConnectionScreen.h"

void ConnectionScreen::ButtonConnectToServer() {
    if (Engine::UI::InputField* field = usernameField.Get()) {
        field->SetInteractable(false);
    }
    Deactivate();
}

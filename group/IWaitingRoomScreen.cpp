#include "group/IWaitingRoomScreen.h"

#include "engine/Debug.h"

IWaitingRoomScreen* IWaitingRoomScreen::Find() {
    if (!locator) {
        // The same line the screen's own lookup writes when it is missing.
        Engine::Debug::LogWarning("GameScreenSingleton of type 'WaitingScreen' is not set...");
        return nullptr;
    }
    return locator();
}

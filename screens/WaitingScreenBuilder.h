#pragma once

#include "engine/GameObject.h"

#include <string>

class PlayerInfoWidget;
class WaitingScreen;

// Builds the waiting room's panel and its member rows, in the layout and
// with the conventions of ScreenBuilder (see there): the widget names are
// listed in WaitingScreen.h and PlayerInfoWidget.h. The colour of the word
// "Challenge:" and the info panel's text are left for the scene to set.
// Main loop only.
class WaitingScreenBuilder {
public:
    WaitingScreenBuilder() = delete;

    static WaitingScreen& BuildWaitingScreen(Engine::GameObject& parent);
    // One member row, full width of its parent, at the top of it.
    static PlayerInfoWidget& BuildPlayerInfoWidget(Engine::GameObject& parent, std::string name);
};

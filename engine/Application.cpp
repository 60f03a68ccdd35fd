/*
 * Passes quitting and the playing state through to whichever scene is current, so without one Quit
 * does nothing and isPlaying is false.
 */
#include "engine/Application.h"

#include "engine/Scene.h"

#ifndef NORVANE_VERSION
#error "NORVANE_VERSION must be defined by the build"
#endif

namespace Engine {

std::string_view Application::version() {
    return NORVANE_VERSION;
}

void Application::Quit() {
    if (Scene* scene = Scene::Current()) {
        scene->RequestQuit();
    }
}

bool Application::isPlaying() {
    const Scene* scene = Scene::Current();
    return scene != nullptr && !scene->IsBuilding() && !scene->hasQuit();
}

} // namespace Engine

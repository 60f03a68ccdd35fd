/*
 * Forwards each reading and setting to the clock of the current scene. The scene is looked up anew
 * on every call, so a change of current scene shows at once.
 */
#include "engine/Time.h"

#include "engine/Scene.h"

namespace Engine {

namespace {

GameClock& CurrentClock() {
    // Shared by all calls made without a scene. Settings made then stay on this clock and are not
    // handed to a scene created later.
    static GameClock idle; // stands in when no scene exists
    Scene* scene = Scene::Current();
    return scene != nullptr ? scene->clock() : idle;
}

} // namespace

float Time::time() {
    return CurrentClock().time();
}

float Time::deltaTime() {
    return CurrentClock().deltaTime();
}

float Time::unscaledDeltaTime() {
    return CurrentClock().unscaledDeltaTime();
}

float Time::fixedTime() {
    return CurrentClock().fixedTime();
}

float Time::fixedDeltaTime() {
    return CurrentClock().fixedDeltaTime();
}

void Time::SetFixedDeltaTime(float seconds) {
    CurrentClock().SetFixedDeltaTime(seconds);
}

float Time::timeScale() {
    return CurrentClock().timeScale();
}

void Time::SetTimeScale(float value) {
    CurrentClock().SetTimeScale(value);
}

std::int64_t Time::frameCount() {
    return CurrentClock().frameCount();
}

float Time::realtimeSinceStartup() {
    return CurrentClock().realtimeSinceStartup();
}

} // namespace Engine

/*
 * Holds the functions that the game registers in one static, created on first use. The getters
 * return references into it, so a later Set call shows through them, and an empty function means
 * that nothing is registered.
 */
#include "engine/automation/AutomationHooks.h"

#include <utility>

namespace Engine::Automation {

namespace {

struct Hooks {
    NameProvider screen;
    NameProvider state;
    PoseTarget pose;
};

Hooks& TheHooks() {
    static Hooks hooks;
    return hooks;
}

} // namespace

void SetScreenProvider(NameProvider provider) {
    TheHooks().screen = std::move(provider);
}

void SetStateProvider(NameProvider provider) {
    TheHooks().state = std::move(provider);
}

void SetPoseTarget(PoseTarget target) {
    TheHooks().pose = std::move(target);
}

const NameProvider& ScreenProvider() {
    return TheHooks().screen;
}

const NameProvider& StateProvider() {
    return TheHooks().state;
}

const PoseTarget& CurrentPoseTarget() {
    return TheHooks().pose;
}

} // namespace Engine::Automation

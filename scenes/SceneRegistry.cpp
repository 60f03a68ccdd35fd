/*
 * Keeps a fixed table of scene names and builders, and looks entries up by exact, case-sensitive
 * name.
 */
#include "scenes/SceneRegistry.h"

#include "scenes/GameScene.h"
#include "scenes/PlannerScene.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr SceneRegistry::Entry SCENES[] = {
    {"game", &GameScene::Build},
    {"planner", &PlannerScene::Build},
};

} // namespace

std::span<const SceneRegistry::Entry> SceneRegistry::Scenes() {
    return SCENES;
}

// The pointer leads into the static table, so it stays valid for the whole run.
const SceneRegistry::Entry* SceneRegistry::Find(std::string_view name) {
    const auto found = std::find_if(std::begin(SCENES), std::end(SCENES),
                                    [name](const Entry& entry) { return entry.Name == name; });
    return found == std::end(SCENES) ? nullptr : &*found;
}

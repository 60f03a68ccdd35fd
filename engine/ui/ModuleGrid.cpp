/*
 * Keeps a grid's side and list length in step, as IsDark's indexing needs.
 */
#include "engine/ui/ModuleGrid.h"

#include <utility>

namespace Engine::UI {

void ModuleGrid::SetModules(std::size_t newSide, std::vector<bool> newModules) {
    // Side 3 with 8 entries ends as side 0.
    if (newModules.size() != newSide * newSide) {
        newSide = 0;
        newModules.clear();
    }
    side = newSide;
    modules = std::move(newModules);
}

} // namespace Engine::UI

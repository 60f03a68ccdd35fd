#pragma once

#include "engine/Color.h"
#include "engine/Component.h"

#include <cstddef>
#include <vector>

namespace Engine::UI {

// A square of dark and light modules (a QR code), drawn as large as its
// RectTransform allows, centred, each module a whole number of pixels where
// there is room, with QuietZone light modules around it. Main loop only.
class ModuleGrid : public Component {
public:
    Color DarkColor{0.0f, 0.0f, 0.0f, 1.0f};
    Color LightColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::size_t QuietZone{4}; // modules of light border on every side

    // side × side modules, row by row from the top, true for dark; a list of
    // another length clears the grid.
    void SetModules(std::size_t side, std::vector<bool> modules);
    void Clear() { SetModules(0, {}); }

    std::size_t Side() const { return side; }
    bool IsDark(std::size_t row, std::size_t column) const {
        return row < side && column < side && modules[row * side + column];
    }
    const std::vector<bool>& Modules() const { return modules; }

private:
    std::size_t side{0};
    std::vector<bool> modules;
};

} // namespace Engine::UI

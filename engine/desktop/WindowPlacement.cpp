/*
 * Raises the asked size to the minimum, shrinks it by a single factor to fit the room under the
 * title bar, and centres it there.
 */
#include "engine/desktop/WindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace Engine::Desktop {

WindowPlacement FitWindow(int width, int height, const DisplayArea& area) {
    width = std::max(width, MINIMUM_WINDOW_SIDE);
    height = std::max(height, MINIMUM_WINDOW_SIDE);
    const int roomWidth = area.Width;
    const int roomHeight = area.Height - TITLE_BAR_ALLOWANCE;
    if (roomWidth <= 0 || roomHeight <= 0) {
        return {area.X, area.Y, width, height};
    }
    // The 1.0 prevents enlarging. 1600 x 900 in an area of 800 x 632 has 600 of height left, so
    // the scale is 0.5 and the window 800 x 450.
    const double scale = std::min(
        {1.0, static_cast<double>(roomWidth) / width, static_cast<double>(roomHeight) / height});
    const int fittedWidth = std::max(1, static_cast<int>(std::floor(width * scale)));
    const int fittedHeight = std::max(1, static_cast<int>(std::floor(height * scale)));
    return {area.X + (roomWidth - fittedWidth) / 2,
            area.Y + TITLE_BAR_ALLOWANCE + (roomHeight - fittedHeight) / 2, fittedWidth,
            fittedHeight};
}

} // namespace Engine::Desktop

#pragma once

// Where the desktop window opens: within the display's usable area (the
// desktop without panels and docks), so that no part of the game, least of
// all the buttons at the bottom, starts off-screen.

namespace Engine::Desktop {

struct DisplayArea {
    int X{0};
    int Y{0};
    int Width{0};
    int Height{0};
};

struct WindowPlacement {
    int X{0}; // of the window's client area, pixels
    int Y{0};
    int Width{0};
    int Height{0};

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// Room kept above the client area for the window manager's title bar, which
// the usable area does not count.
inline constexpr int TITLE_BAR_ALLOWANCE = 32;
inline constexpr int MINIMUM_WINDOW_SIDE = 120;

// The asked size, scaled down with its proportions kept until it fits the
// area (less the title bar), centred in it. A size at or below zero counts
// as the minimum side; an empty area leaves the size as asked at the area's
// corner.
WindowPlacement FitWindow(int width, int height, const DisplayArea& area);

} // namespace Engine::Desktop

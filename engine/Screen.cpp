/*
 * Keeps one screen size for the whole program; a request with either side below 1 changes neither,
 * so 0 x 500 leaves both as they were.
 */
#include "engine/Screen.h"

namespace Engine {

namespace {

int screenWidth = Screen::DEFAULT_WIDTH;
int screenHeight = Screen::DEFAULT_HEIGHT;

} // namespace

int Screen::width() {
    return screenWidth;
}

int Screen::height() {
    return screenHeight;
}

void Screen::SetSize(int width, int height) {
    if (width < 1 || height < 1) {
        return;
    }
    screenWidth = width;
    screenHeight = height;
}

} // namespace Engine

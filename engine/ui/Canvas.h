#pragma once

#include "engine/Component.h"

namespace Engine::UI {

// The root of a UI hierarchy: its object covers the whole screen, whatever
// its own RectTransform says, and the drawer draws the widgets below it in
// hierarchy order (later ones on top). Canvases with a higher SortingOrder
// are drawn over those with a lower one.
class Canvas : public Component {
public:
    int SortingOrder{0};
};

} // namespace Engine::UI

#pragma once

#include "engine/Color.h"
#include "engine/Component.h"

#include <string>

namespace Engine::UI {

// A filled rectangle behind other widgets: a plain colour, or a named image
// tinted by the colour. The drawer fills the object's RectTransform.
class Panel : public Component {
public:
    Color BackgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::string Image; // the name of the image to draw; empty: the colour alone
};

} // namespace Engine::UI

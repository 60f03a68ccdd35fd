#pragma once

#include "engine/Color.h"
#include "engine/Component.h"

#include <string>

namespace Engine::UI {

// A filled rectangle behind other widgets: a plain colour, or a named image
// tinted by the colour, with optionally rounded corners and an outline. The
// drawer fills the object's RectTransform. On a widget's object the widget's
// state colours (Selectable::Colors) tint the fill.
class Panel : public Component {
public:
    Color BackgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::string Image;        // the name of the image to draw; empty: the colour alone
    float CornerRadius{0.0f}; // reference pixels; half the height makes a pill
    Color BorderColor{0.0f, 0.0f, 0.0f, 0.0f};
    float BorderWidth{0.0f}; // reference pixels; 0: no outline
};

} // namespace Engine::UI

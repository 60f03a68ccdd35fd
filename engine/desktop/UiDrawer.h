#pragma once

// Draws the UI model into an ImGui draw list (screen
// pixels, y down, as ImGui has it):
//  - every UiElement in order: panel colour, the widget's own parts
//    (field text or placeholder, masked for passwords, with a caret while
//    it has the keyboard; dropdown caption and arrow; slider track and
//    handle), then the label's laid-out rich text
//  - an open dropdown's list last, over everything
// Widgets without a panel get a plain default look. Widgets that are not
// interactable are drawn faded; hovered and pressed ones darker.

#include "engine/Color.h"
#include "engine/desktop/UiInteraction.h"
#include "engine/desktop/UiTree.h"

#include <vector>

struct ImDrawList;

namespace Engine::Desktop {

class FontSet;

class UiDrawer {
public:
    UiDrawer(ImDrawList& drawList, const FontSet& fonts, float screenHeight);

    // timeSeconds drives the caret's blinking.
    void DrawUi(const std::vector<UiElement>& elements, const UiInteraction& interaction,
                double timeSeconds);

private:
    void DrawElement(const UiElement& element, const UiInteraction& interaction,
                     double timeSeconds);
    void DrawLabel(const UiElement& element);
    void DrawField(const UiElement& element, bool isFocused, double timeSeconds);
    void DrawDropdownCaption(const UiElement& element);
    void DrawSlider(const UiElement& element);
    void DrawOpenList(const UI::Dropdown& dropdown);
    void DrawPlainText(const Rect& rect, const std::string& text, const Color& color,
                       float pixelSize, bool isCentred);

    ImDrawList& drawList;
    const FontSet& fonts;
    float screenHeight;
    float uiScale; // reference pixels to screen pixels
};

} // namespace Engine::Desktop

#pragma once

// Draws the UI model into an ImGui draw list (screen
// pixels, y down, as ImGui has it):
//  - every UiElement in order: panel colour, the widget's own parts
//    (field text or placeholder, masked for passwords, with a caret while
//    it has the keyboard; dropdown caption and arrow; slider track and
//    handle; a module grid's dark modules), then the label's laid-out rich
//    text
//  - an open dropdown's list last, over everything
// A panel's fill has rounded corners and an outline when it asks for them;
// on a widget's object the widget's state colours (normal, hovered, pressed,
// disabled) tint it. Widgets without a panel get a plain default look.
// Single-line labels that do not fit end in an ellipsis; a dropdown's
// caption and options show their start.

#include "engine/Color.h"
#include "engine/desktop/RichTextLayout.h"
#include "engine/desktop/UiInteraction.h"
#include "engine/desktop/UiTree.h"

#include <vector>

struct ImDrawList;

namespace Engine::Desktop {

class FontSet;

class UiDrawer {
public:
    // No text is drawn smaller, whatever the window's size (screen pixels).
    static constexpr float MIN_TEXT_PIXELS = 14.0f;
    // A text's size in screen pixels: its reference size scaled, at most
    // `room`, but never below MIN_TEXT_PIXELS.
    static float TextPixels(float referencePixels, float uiScale, float room);
    // A label's text as DrawLabel places it in the element's rectangle.
    static TextLayout LayoutLabel(const UiElement& element, const ITextMeasurer& measurer,
                                  float uiScale);

    UiDrawer(ImDrawList& drawList, const FontSet& fonts, float screenHeight);

    // timeSeconds drives the caret's blinking.
    void DrawUi(const std::vector<UiElement>& elements, const UiInteraction& interaction,
                double timeSeconds);

private:
    void DrawElement(const UiElement& element, const UiInteraction& interaction,
                     double timeSeconds);
    void DrawLabel(const UiElement& element);
    // caret: characters of the text before the caret, drawn while focused.
    void DrawField(const UiElement& element, bool isFocused, bool isAllSelected, std::size_t caret,
                   double timeSeconds);
    void DrawDropdownCaption(const UiElement& element);
    void DrawSlider(const UiElement& element);
    void DrawGrid(const UiElement& element);
    void DrawOpenList(const UI::Dropdown& dropdown);
    // Which part of a one-line text that is too wide stays in view.
    enum class PlainTextFit {
        KeepEnd,   // where one types
        KeepStart, // cut at the end with "…"
    };
    void DrawPlainText(const Rect& rect, const std::string& text, const Color& color,
                       float pixelSize, PlainTextFit fit);

    ImDrawList& drawList;
    const FontSet& fonts;
    float screenHeight;
    float uiScale; // reference pixels to screen pixels
};

} // namespace Engine::Desktop

/*
 * Paints placed UI elements into an ImGui draw list. DrawUi takes the elements in order, and
 * DrawElement layers each one from its background through the widget's parts to its label; an open
 * dropdown's list follows after all of them. Element rectangles have y pointing up while ImGui has
 * it down, so the methods flip with screenHeight - y, and YMax becomes the top edge. Labels go
 * through LayoutLabel, while fields, captions and options share DrawPlainText. The scale is read
 * once in the constructor, so a drawer fits the screen size it was made for.
 */
#include "engine/desktop/UiDrawer.h"

#include "engine/desktop/FontSet.h"
#include "engine/desktop/RichTextLayout.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ModuleGrid.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "support/Utf8.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace Engine::Desktop {

namespace {

// Fill of a widget without a panel, and of a slider's handle, before the state colour is
// multiplied in.
constexpr Color DEFAULT_WIDGET_COLOR{0.95f, 0.95f, 0.95f, 1.0f};
constexpr Color BORDER_COLOR{0.6f, 0.6f, 0.6f, 1.0f};
constexpr Color FIELD_TEXT_COLOR{0.196f, 0.196f, 0.196f, 1.0f};
constexpr Color PLACEHOLDER_COLOR{0.196f, 0.196f, 0.196f, 0.5f};
constexpr Color SELECTED_ROW_COLOR{0.8f, 0.87f, 1.0f, 1.0f};
constexpr Color SELECTED_TEXT_COLOR{0.72f, 0.82f, 0.98f, 1.0f};
constexpr Color KEYBOARD_FOCUS_COLOR{0.08f, 0.4f, 0.75f, 1.0f};
constexpr Color LIST_SHADOW_COLOR{0.0f, 0.0f, 0.0f, 0.18f};
// DrawPlainText places the text with this, and DrawField repeats the sum for the selection and the
// caret, so the three have to change together.
constexpr float FIELD_PADDING = 20.0f;   // reference pixels
// The callers also cap it at half the height of the box: at scale 1 a field 60 pixels high gets
// 30.
constexpr float FIELD_TEXT_SIZE = 40.0f; // reference pixels, at most
constexpr float BORDER_THICKNESS = 2.0f; // screen pixels
constexpr float LIST_RADIUS = 12.0f;     // reference pixels

// Clamps first, because each channel has eight bits in the packed colour and a larger value would
// spill into its neighbour. 0.196 becomes 50.
ImU32 ToImColor(const Color& color) {
    auto channel = [](float value) {
        return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    return IM_COL32(channel(color.R), channel(color.G), channel(color.B), channel(color.A));
}

Color Tint(const Color& color, const Color& tint) {
    return Color{color.R * tint.R, color.G * tint.G, color.B * tint.B, color.A * tint.A};
}

// The order decides which state wins: disabled over pressed, pressed over hovered. White leaves a
// colour as it is when multiplied, so elements without a widget keep theirs.
Color WidgetTint(const UI::Selectable* widget, const UiInteraction& interaction) {
    if (widget == nullptr) {
        return Color{1, 1, 1, 1};
    }
    if (!widget->isInteractable()) {
        return widget->Colors.DisabledColor;
    }
    if (interaction.PressedWidget() == widget) {
        return widget->Colors.PressedColor;
    }
    if (interaction.HoveredWidget() == widget) {
        return widget->Colors.HighlightedColor;
    }
    return widget->Colors.NormalColor;
}

} // namespace

// Keeps references to the draw list and the fonts, so both must outlive the drawer. The smaller of
// the two scales is used, so that sizes fit in both directions: 1.5 by 1.0 gives 1.0.
UiDrawer::UiDrawer(ImDrawList& drawList, const FontSet& fonts, float screenHeight)
    : drawList(drawList)
    , fonts(fonts)
    , screenHeight(screenHeight) {
    const Vector2 scale = UI::RectTransform::ScreenScale();
    uiScale = std::min(scale.x, scale.y);
}

void UiDrawer::DrawUi(const std::vector<UiElement>& elements, const UiInteraction& interaction,
                      double timeSeconds) {
    for (const UiElement& element : elements) {
        DrawElement(element, interaction, timeSeconds);
    }
    if (const UI::Dropdown* dropdown = interaction.OpenDropdown()) {
        DrawOpenList(*dropdown);
    }
}

void UiDrawer::DrawElement(const UiElement& element, const UiInteraction& interaction,
                           double timeSeconds) {
    const Rect& rect = element.ScreenRect;
    // On a screen 1080 high, a rectangle from y 100 to 160 gets min.y 920 and max.y 980.
    const ImVec2 min{rect.XMin(), screenHeight - rect.YMax()};
    const ImVec2 max{rect.XMax(), screenHeight - rect.YMin()};
    const UI::Selectable* widget = element.Widget();
    const Color tint = WidgetTint(widget, interaction);
    float radius = 0.0f;
    if (element.Panel != nullptr) {
        const UI::Panel& panel = *element.Panel;
        // At most half the shorter side: a 200 by 40 panel that asks for 30 gets 20, a full half
        // circle at each end. The focus outlines below reuse this radius, which stays 0 without a
        // panel.
        radius = std::min(panel.CornerRadius * uiScale, std::min(rect.Width, rect.Height) * 0.5f);
        drawList.AddRectFilled(min, max, ToImColor(Tint(panel.BackgroundColor, tint)), radius);
        if (panel.BorderWidth > 0.0f && panel.BorderColor.A > 0.0f) {
            // At least one pixel, so a thin border does not fade away on a small window.
            const float width = std::max(panel.BorderWidth * uiScale, 1.0f);
            // The outline lies inside the rectangle, as the fill does.
            const float inset = width * 0.5f;
            // ImGui centres a stroke on its path. At width 4 the path moves in by 2 and a radius
            // of 12 becomes 10, so the outer edge of the stroke meets the edge of the fill.
            drawList.AddRect(
                ImVec2{min.x + inset, min.y + inset}, ImVec2{max.x - inset, max.y - inset},
                ToImColor(Tint(panel.BorderColor, tint)), std::max(radius - inset, 0.0f), 0, width);
        }
    } else if (widget != nullptr && element.Slider == nullptr) {
        // A slider is left out because DrawSlider paints its whole look; a box here would show
        // behind its track.
        drawList.AddRectFilled(min, max, ToImColor(Tint(DEFAULT_WIDGET_COLOR, tint)));
        drawList.AddRect(min, max, ToImColor(Tint(BORDER_COLOR, tint)), 0.0f, 0, BORDER_THICKNESS);
    }
    if (element.Field != nullptr) {
        const bool isFocused = interaction.FocusedField() == element.Field;
        if (isFocused) {
            const float width = BORDER_THICKNESS * 1.5f;
            drawList.AddRect(ImVec2{min.x + width * 0.5f, min.y + width * 0.5f},
                             ImVec2{max.x - width * 0.5f, max.y - width * 0.5f},
                             ToImColor(element.Field->Colors.SelectedColor), radius, 0, width);
        }
        // The selection and the caret belong to the field with the keyboard. The selection is
        // masked by isFocused here, while the caret is passed for every field and read only when
        // it is focused.
        DrawField(element, isFocused, isFocused && interaction.IsAllSelected(), interaction.Caret(),
                  timeSeconds);
    }
    // The null test comes first: with no focused widget, an element without a widget would compare
    // equal.
    if (widget != nullptr && widget == interaction.FocusedWidget()) {
        // Outside the widget, so that it shows on a filled button too.
        const float width = BORDER_THICKNESS * 1.5f;
        // With a width of 3 the path lies 5 pixels outside, so the stroke covers 3.5 to 6.5 pixels
        // from the edge and leaves a gap between.
        const float gap = width + 2.0f;
        drawList.AddRect(ImVec2{min.x - gap, min.y - gap}, ImVec2{max.x + gap, max.y + gap},
                         ToImColor(KEYBOARD_FOCUS_COLOR), radius + gap, 0, width);
    }
    if (element.Dropdown != nullptr) {
        DrawDropdownCaption(element);
    }
    if (element.Slider != nullptr) {
        DrawSlider(element);
    }
    if (element.Grid != nullptr) {
        DrawGrid(element);
    }
    // Comes last, so that the text lies over the element's own background and parts.
    if (element.Label != nullptr) {
        DrawLabel(element);
    }
}

float UiDrawer::TextPixels(float referencePixels, float uiScale, float room) {
    // The minimum is applied after the room, so it wins when the two conflict: 40 at scale 0.5 is
    // 20, a room of 10 cuts that to 10, and the result is 14. std::clamp would not do, as its
    // behaviour is undefined when the upper bound is below the lower.
    return std::max(std::min(referencePixels * uiScale, room), MIN_TEXT_PIXELS);
}

// Needs no drawer, only a measurer and a scale, so a label can be laid out without a draw list.
TextLayout UiDrawer::LayoutLabel(const UiElement& element, const ITextMeasurer& measurer,
                                 float uiScale) {
    const UI::Text& label = *element.Label;
    std::vector<RichTextRun> runs;
    if (label.IsRichText) {
        runs = label.Runs();
    } else {
        const bool isBold =
            label.Style == UI::FontStyle::Bold || label.Style == UI::FontStyle::BoldAndItalic;
        // Plain text becomes a single run, so both kinds of label share the layout below.
        runs.push_back(RichTextRun{label.text(), std::nullopt, isBold, false, 1.0f, std::nullopt});
    }
    const Rect& rect = element.ScreenRect;
    const bool isEllipsis = label.Overflow == UI::TextOverflow::Ellipsis;
    // Only an ellipsis label is limited by its rectangle's height. For the others the room equals
    // the wanted size, so the minimum alone can change it.
    const float pixelSize =
        TextPixels(label.FontSize, uiScale, isEllipsis ? rect.Height : label.FontSize * uiScale);
    return LayoutRichText(
        runs, label.TextColor, pixelSize, uiScale,
        TextBox{rect.Width, rect.Height, label.Alignment, isEllipsis, MIN_TEXT_PIXELS}, measurer);
}

void UiDrawer::DrawLabel(const UiElement& element) {
    const TextLayout layout = LayoutLabel(element, fonts, uiScale);
    const Rect& rect = element.ScreenRect;
    // Run positions count from the rectangle's top left corner with y downwards, so they are
    // simply added.
    const ImVec2 origin{rect.XMin(), screenHeight - rect.YMax()};
    for (const PlacedRun& run : layout.Runs) {
        fonts.DrawText(drawList, run.IsBold, run.PixelSize, origin.x + run.Position.x,
                       origin.y + run.Position.y, ToImColor(run.TextColor), run.Text);
    }
}

// Draws one line in the regular weight, centred vertically and padded at both sides. `fit` chooses
// the treatment of text that is too wide: KeepStart shortens the string itself, KeepEnd shifts the
// whole string left and lets the clip hide its start.
void UiDrawer::DrawPlainText(const Rect& rect, const std::string& text, const Color& color,
                             float pixelSize, PlainTextFit fit) {
    const float padding = FIELD_PADDING * uiScale;
    const float room = rect.Width - 2.0f * padding;
    std::string shown = text;
    if (fit == PlainTextFit::KeepStart) {
        // An option or a caption is read from its start: cut its end instead.
        std::vector<RichTextRun> runs{
            RichTextRun{text, std::nullopt, false, false, 1.0f, std::nullopt}};
        // The box is at least 1 wide, because the padding can exceed the rectangle: a width of 30
        // at scale 1 leaves a room of -10.
        const TextLayout layout = LayoutRichText(
            runs, color, pixelSize, uiScale,
            TextBox{std::max(room, 1.0f), rect.Height, UI::TextAnchor::MiddleLeft, true}, fonts);
        // Only the shortened text is taken from the layout; the placed positions are not used,
        // since x and y are worked out below.
        shown.clear();
        for (const PlacedRun& run : layout.Runs) {
            shown += run.Text;
        }
    }
    const float width = fonts.Width(shown, false, pixelSize);
    float x = rect.XMin() + padding;
    // With a room of 100 and a text 130 wide, x moves left by 30 and the text ends exactly at the
    // right padding.
    if (fit == PlainTextFit::KeepEnd && width > room) {
        x -= width - room; // keep the end, where one types, in view
    }
    const float y = screenHeight - rect.YMax() + (rect.Height - pixelSize) * 0.5f;
    // The last argument intersects this with the clip already in force, so an outer clip still
    // holds. It must be matched by the PopClipRect below, or later drawing would stay cut to this
    // box.
    drawList.PushClipRect(ImVec2{rect.XMin() + padding * 0.5f, screenHeight - rect.YMax()},
                          ImVec2{rect.XMax() - padding * 0.5f, screenHeight - rect.YMin()}, true);
    fonts.DrawText(drawList, false, pixelSize, x, y, ToImColor(color), shown);
    drawList.PopClipRect();
}

void UiDrawer::DrawField(const UiElement& element, bool isFocused, bool isAllSelected,
                         std::size_t caret, double timeSeconds) {
    const UI::InputField& field = *element.Field;
    const Rect& rect = element.ScreenRect;
    const float pixelSize = TextPixels(FIELD_TEXT_SIZE, uiScale, rect.Height * 0.5f);
    // A focused field skips this even when empty, so that the caret appears in place of the
    // placeholder.
    if (field.IsShowingPlaceholder() && !isFocused) {
        DrawPlainText(rect, field.Placeholder, PLACEHOLDER_COLOR, pixelSize,
                      PlainTextFit::KeepStart);
        return;
    }
    const std::string shown = field.DisplayText();
    // Drawn before the text, which would otherwise be covered. The width stops at the room between
    // the paddings, since a longer text is shifted to fill just that.
    if (isAllSelected) {
        const float padding = FIELD_PADDING * uiScale;
        const float width =
            std::min(fonts.Width(shown, false, pixelSize), rect.Width - 2.0f * padding);
        const float top = screenHeight - rect.YMax() + (rect.Height - pixelSize) * 0.5f;
        drawList.AddRectFilled(ImVec2{rect.XMin() + padding, top},
                               ImVec2{rect.XMin() + padding + width, top + pixelSize},
                               ToImColor(SELECTED_TEXT_COLOR));
    }
    DrawPlainText(rect, shown, FIELD_TEXT_COLOR, pixelSize, PlainTextFit::KeepEnd);
    // On for the first half of each second and off for the second half.
    const bool isCaretOn = std::fmod(timeSeconds, 1.0) < 0.5;
    if (isFocused && isCaretOn) {
        // Where the text starts as DrawPlainText placed it (its end kept in
        // view), then the width of what stands before the caret.
        const float padding = FIELD_PADDING * uiScale;
        const float width = fonts.Width(shown, false, pixelSize);
        const float room = rect.Width - 2.0f * padding;
        // Repeats the shift of KeepEnd: with a room of 100 and a width of 130 the text starts 30
        // left of the padding, and a caret at its end lands on the right padding.
        const float start = rect.XMin() + padding - std::max(width - room, 0.0f);
        // The caret counts characters while substr counts bytes: after an "é", one character is
        // two bytes. The count applies to the displayed text, so masked text is measured as it is
        // shown.
        const std::string before = shown.substr(0, Support::Utf8::PrefixBytes(shown, caret));
        const float x =
            std::min(start + fonts.Width(before, false, pixelSize), rect.XMax() - padding);
        const float top = screenHeight - rect.YMax() + (rect.Height - pixelSize) * 0.5f;
        drawList.AddLine(ImVec2{x + 1.0f, top}, ImVec2{x + 1.0f, top + pixelSize},
                         ToImColor(FIELD_TEXT_COLOR), 2.0f);
    }
}

void UiDrawer::DrawDropdownCaption(const UiElement& element) {
    const Rect& rect = element.ScreenRect;
    const float pixelSize = TextPixels(FIELD_TEXT_SIZE, uiScale, rect.Height * 0.5f);
    // A square at the right end is kept for the arrow: in a 300 by 60 box the caption gets 240 and
    // the arrow is centred 30 from the right edge.
    const float arrowRoom = rect.Height;
    DrawPlainText(Rect{rect.X, rect.Y, std::max(rect.Width - arrowRoom, 0.0f), rect.Height},
                  element.Dropdown->CaptionText(), FIELD_TEXT_COLOR, pixelSize,
                  PlainTextFit::KeepStart);
    const float cx = rect.XMax() - arrowRoom * 0.5f;
    const float cy = screenHeight - rect.Center().y;
    // Text of 30 pixels gives 10.5: a triangle 21 wide from 5.25 above the centre to 7.35 below
    // it. Larger y is lower on the screen, so the tip points down.
    const float half = pixelSize * 0.35f;
    drawList.AddTriangleFilled(ImVec2{cx - half, cy - half * 0.5f},
                               ImVec2{cx + half, cy - half * 0.5f}, ImVec2{cx, cy + half * 0.7f},
                               ToImColor(FIELD_TEXT_COLOR));
}

void UiDrawer::DrawSlider(const UiElement& element) {
    const UI::Slider& slider = *element.Slider;
    const Rect& rect = element.ScreenRect;
    const float cy = screenHeight - rect.Center().y;
    // With a handle the track is a thin bar, 30% of the height but at least 4 pixels; without one
    // it fills the height, like a progress bar.
    const float trackHalf =
        slider.HasHandle ? std::max(rect.Height * 0.15f, 2.0f) : rect.Height * 0.5f;
    const float fillX = rect.XMin() + rect.Width * slider.NormalizedValue();
    // Uses only the normal and disabled colours; hovering and pressing do not change a slider's
    // look here.
    const Color tint =
        slider.isInteractable() ? slider.Colors.NormalColor : slider.Colors.DisabledColor;
    drawList.AddRectFilled(ImVec2{rect.XMin(), cy - trackHalf}, ImVec2{rect.XMax(), cy + trackHalf},
                           ToImColor(Tint(slider.TrackColor, tint)), trackHalf);
    // At the minimum nothing is filled. Above it the fill is at least as wide as the track is
    // high, so its round ends keep their shape: with a height of 40, no handle and a width of 200,
    // a value of 0.05 would give 10 but is drawn 40 wide.
    if (fillX > rect.XMin()) {
        drawList.AddRectFilled(
            ImVec2{rect.XMin(), cy - trackHalf},
            ImVec2{std::max(fillX, rect.XMin() + 2.0f * trackHalf), cy + trackHalf},
            ToImColor(Tint(slider.FillColor, tint)), trackHalf);
    }
    if (!slider.HasHandle) {
        return;
    }
    // The centre travels the full width of the rectangle, so at both ends the handle reaches past
    // it by its radius.
    drawList.AddCircleFilled(ImVec2{fillX, cy}, std::max(rect.Height * 0.4f, 4.0f),
                             ToImColor(Tint(DEFAULT_WIDGET_COLOR, tint)));
    drawList.AddCircle(ImVec2{fillX, cy}, std::max(rect.Height * 0.4f, 4.0f),
                       ToImColor(Tint(BORDER_COLOR, tint)), 0, BORDER_THICKNESS);
}

void UiDrawer::DrawGrid(const UiElement& element) {
    const UI::ModuleGrid& grid = *element.Grid;
    const std::size_t side = grid.Side();
    // Nothing to draw, and with no quiet zone either the division below would be by zero.
    if (side == 0) {
        return;
    }
    const Rect& rect = element.ScreenRect;
    // The quiet zone counts on both sides: a side of 25 with a zone of 4 makes 33 modules. In 200
    // pixels each gets 6.06, floored to 6, so the square is 198 wide with 1 pixel left at each
    // side.
    const auto modules = static_cast<float>(side + 2 * grid.QuietZone);
    float module = std::min(rect.Width, rect.Height) / modules;
    // Whole pixels keep the modules' edges sharp for a camera, where they fit.
    if (module >= 2.0f) {
        // Below 2 pixels the fraction stays: flooring 1.9 to 1 would nearly halve the picture, and
        // anything under 1 would vanish.
        module = std::floor(module);
    }
    const float extent = module * modules;
    // Rounded as well, since whole-pixel modules are sharp only if the first one starts on a pixel
    // edge.
    const float left = std::round(rect.XMin() + (rect.Width - extent) * 0.5f);
    const float top = std::round(screenHeight - rect.YMax() + (rect.Height - extent) * 0.5f);
    // Covers the quiet zone too, so the margin has the light colour whatever lies behind the grid.
    drawList.AddRectFilled(ImVec2{left, top}, ImVec2{left + extent, top + extent},
                           ToImColor(grid.LightColor));
    const ImU32 dark = ToImColor(grid.DarkColor);
    const float origin = static_cast<float>(grid.QuietZone) * module;
    for (std::size_t row = 0; row < side; ++row) {
        // One rectangle per run of dark modules in the row.
        std::size_t column = 0;
        while (column < side) {
            if (!grid.IsDark(row, column)) {
                ++column;
                continue;
            }
            // After the inner loop `column` is one past the run: with 3, 4 and 5 dark, start is 3
            // and column 6, a rectangle three modules wide. Drawing the run whole also leaves no
            // seams between its modules when their size is a fraction.
            const std::size_t start = column;
            while (column < side && grid.IsDark(row, column)) {
                ++column;
            }
            const float y = top + origin + static_cast<float>(row) * module;
            drawList.AddRectFilled(
                ImVec2{left + origin + static_cast<float>(start) * module, y},
                ImVec2{left + origin + static_cast<float>(column) * module, y + module}, dark);
        }
    }
}

void UiDrawer::DrawOpenList(const UI::Dropdown& dropdown) {
    const auto* rectTransform = dropdown.GetComponent<UI::RectTransform>();
    if (rectTransform == nullptr) {
        return;
    }
    const Rect rect = rectTransform->ScreenRect();
    const auto rows = UiTree::DropdownRows(rect, dropdown.options().size());
    if (rows.empty()) {
        return;
    }
    const float pixelSize = TextPixels(FIELD_TEXT_SIZE, uiScale, rows.front().Height * 0.5f);
    const float radius = LIST_RADIUS * uiScale;
    // Takes the outer edges over all rows, so the frame is right whichever way the rows are
    // stacked.
    float top = screenHeight - rows.front().YMax();
    float bottom = screenHeight - rows.front().YMin();
    for (const Rect& row : rows) {
        top = std::min(top, screenHeight - row.YMax());
        bottom = std::max(bottom, screenHeight - row.YMin());
    }
    const float shadow = 4.0f * uiScale;
    // Painted first and shifted right and down, so the white list covers all but a strip at those
    // two edges.
    drawList.AddRectFilled(ImVec2{rect.XMin() + shadow, top + shadow},
                           ImVec2{rect.XMax() + shadow, bottom + shadow},
                           ToImColor(LIST_SHADOW_COLOR), radius);
    drawList.AddRectFilled(ImVec2{rect.XMin(), top}, ImVec2{rect.XMax(), bottom},
                           ToImColor(Color{1, 1, 1, 1}), radius);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Rect& row = rows[i];
        const ImVec2 min{row.XMin(), screenHeight - row.YMax()};
        const ImVec2 max{row.XMax(), screenHeight - row.YMin()};
        // A value outside the options, such as -1, matches no row, and the list shows without a
        // highlight.
        if (static_cast<int>(i) == dropdown.value()) {
            drawList.AddRectFilled(min, max, ToImColor(SELECTED_ROW_COLOR), radius);
        }
        DrawPlainText(row, dropdown.options()[i], FIELD_TEXT_COLOR, pixelSize,
                      PlainTextFit::KeepStart);
    }
    // Drawn after the rows, so the highlight of a selected first or last row does not cover the
    // outline.
    drawList.AddRect(ImVec2{rect.XMin(), top}, ImVec2{rect.XMax(), bottom}, ToImColor(BORDER_COLOR),
                     radius, 0, 1.0f);
}

} // namespace Engine::Desktop

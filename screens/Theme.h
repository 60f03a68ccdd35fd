#pragma once

#include "engine/Color.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

// The game's one look: palette, type scale, spacing and the styles of
// buttons, fields, cards and the panels over the 3-D view. Every screen
// builder (and the scenes) style their widgets through these, so a change
// of the look is made here once. Sizes in pixels of the 1080 x 1920
// reference screen. Main loop only.
namespace Theme {

using Engine::Color;

// Palette.
inline constexpr Color BACKGROUND = Color::FromBytes(0xF5, 0xF3, 0xEE);
inline constexpr Color SURFACE = Color::FromBytes(0xFF, 0xFF, 0xFF);
inline constexpr Color SURFACE_BORDER = Color::FromBytes(0xE4, 0xE0, 0xD8);
inline constexpr Color PRIMARY = Color::FromBytes(0x15, 0x65, 0xC0);
inline constexpr Color PRIMARY_TINT = Color::FromBytes(0xE3, 0xEE, 0xFA); // a marked row
inline constexpr Color ACCENT = Color::FromBytes(0xE6, 0x51, 0x00);
inline constexpr Color SUCCESS = Color::FromBytes(0x2E, 0x7D, 0x32);
inline constexpr Color DANGER = Color::FromBytes(0xC6, 0x28, 0x28);
inline constexpr Color TEXT = Color::FromBytes(0x1F, 0x23, 0x28);
inline constexpr Color MUTED = Color::FromBytes(0x5F, 0x63, 0x68);
inline constexpr Color ON_COLOR = Color::FromBytes(0xFF, 0xFF, 0xFF); // text on filled colour
inline constexpr Color OVERLAY = Color::FromBytes(20, 24, 31, 184);   // panels over the 3-D view
inline constexpr Color ON_OVERLAY = Color::FromBytes(0xFF, 0xFF, 0xFF);
inline constexpr Color MUTED_ON_OVERLAY = Color::FromBytes(0xFF, 0xFF, 0xFF, 184); // its captions

inline constexpr Color CLEAR = Color{0.0F, 0.0F, 0.0F, 0.0F};
// Ranks 1 to 3 of the high scores: gold, silver, bronze.
inline constexpr Color RANK_COLORS[] = {Color::FromBytes(0xF9, 0xA8, 0x25),
                                        Color::FromBytes(0x90, 0xA4, 0xAE),
                                        Color::FromBytes(0xB0, 0x6A, 0x3B)};

// State badges of the waiting room in the order of PlayerState (Idle,
// Scanning, Ready, Running), always with the state's word on them.
inline constexpr Color STATE_COLORS[] = {
    Color::FromBytes(0x9E, 0x9E, 0x9E), Color::FromBytes(0xF9, 0xA8, 0x25),
    Color::FromBytes(0x2E, 0x7D, 0x32), Color::FromBytes(0x15, 0x65, 0xC0)};
inline constexpr Color STATE_TEXT_COLORS[] = {TEXT, TEXT, ON_COLOR, ON_COLOR};

// Type scale.
enum class TextRole { Display, Title, Heading, Body, Caption };
inline constexpr float DISPLAY_SIZE = 120.0F;
inline constexpr float TITLE_SIZE = 72.0F;
inline constexpr float HEADING_SIZE = 48.0F;
inline constexpr float BODY_SIZE = 40.0F;
inline constexpr float CAPTION_SIZE = 30.0F;

// Spacing and shapes.
inline constexpr float MARGIN = 64.0F;
inline constexpr float GAP = 16.0F;
inline constexpr float GROUP_GAP = 48.0F;
inline constexpr float CONTENT_WIDTH = 1080.0F - 2.0F * MARGIN;
inline constexpr float CARD_RADIUS = 24.0F;
inline constexpr float BUTTON_HEIGHT = 128.0F;
inline constexpr float BUTTON_RADIUS = 28.0F;
inline constexpr float FIELD_HEIGHT = 112.0F;
inline constexpr float FIELD_RADIUS = 20.0F;
inline constexpr float BORDER_WIDTH = 2.0F;
inline constexpr float OUTLINE_WIDTH = 4.0F; // the secondary button's

// Size, weight and colour of a role; centred unless the caller aligns it.
void Style(Engine::UI::Text& text, TextRole role, Color color = TEXT);

// Buttons: the screen's one main action filled in primary with a white
// label; the others outlined. Hover lighter, pressed darker, disabled
// faded with the label still readable. The label is the "Label" child.
enum class ButtonKind { Primary, Secondary };
void Style(Engine::UI::Button& button, ButtonKind kind);

// A white field with a thin border and a primary outline while typing.
void Style(Engine::UI::InputField& field);
void Style(Engine::UI::Dropdown& dropdown);
// A filled bar without a handle, for progress the player does not drag.
void StyleProgressBar(Engine::UI::Slider& slider, Color fill = SUCCESS);

// A panel on the object: a white card, or a dark panel over the 3-D view.
Engine::UI::Panel& AddCard(Engine::GameObject& object);
Engine::UI::Panel& AddOverlayPanel(Engine::GameObject& object);
// A filled pill or circle of one colour (badges, the start number).
Engine::UI::Panel& AddPill(Engine::GameObject& object, Color color);

} // namespace Theme

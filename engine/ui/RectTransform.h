#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ui/Rect.h"

namespace Engine::UI {

// The layout rectangle of a UI object. Layout is written against a portrait
// reference screen of REFERENCE_WIDTH x REFERENCE_HEIGHT pixels, scaled by
// one factor on both axes so that the reference screen just fits the actual
// Screen; the canvas extends along the longer side. A phone-shaped window
// shows the reference screen exactly; in a wider one (landscape) widgets
// placed at the horizontal centre stay a portrait column in the middle,
// while stretched ones (backgrounds) fill the window. Coordinates: origin
// at the bottom-left, y up.
//
// Anchors and pivot are fractions (0 … 1) of the parent rectangle (the
// nearest ancestor with a RectTransform; the whole screen for a root or an
// object under a Canvas without one). As in the component engines the game
// was designed for:
//   anchor area  = parent min + AnchorMin … AnchorMax × parent size
//   size         = anchor area size + SizeDelta (never below 0)
//   pivot point  = anchor area point at Pivot + AnchoredPosition
// Every value is read on each call; nothing is cached. Main loop only.
class RectTransform : public Component {
public:
    static constexpr float REFERENCE_WIDTH = 1080.0f;
    static constexpr float REFERENCE_HEIGHT = 1920.0f;

    Vector2 AnchorMin{0.5f, 0.5f};
    Vector2 AnchorMax{0.5f, 0.5f};
    Vector2 Pivot{0.5f, 0.5f};
    Vector2 AnchoredPosition{0.0f, 0.0f}; // reference pixels
    Vector2 SizeDelta{100.0f, 100.0f};    // reference pixels
    // A screen's panel: what its children place at a fraction of it (a
    // point anchor strictly between its edges) is placed within the
    // reference screen centred in it, so that a window taller or wider than
    // the reference keeps the screen's widgets together as laid out;
    // children stretched along an axis or anchored at an edge still reach
    // the panel's edges.
    bool isReferenceColumn{false};

    // Fills the parent rectangle exactly.
    void Stretch();
    // A fixed size at a point of the parent: anchor and pivot both at anchor
    // (a fraction of the parent), offset in reference pixels.
    void Place(Vector2 anchor, Vector2 offset, Vector2 size);

    // The laid-out rectangle in reference pixels.
    Rect ReferenceRect() const;
    // The laid-out rectangle in screen pixels.
    Rect ScreenRect() const;
    // The rectangle in its own local space, relative to the pivot, in screen
    // pixels (xMin is -Pivot.x × width).
    Rect LocalRect() const;
    // A screen point (pixels) in the local space of LocalRect.
    Vector2 ScreenPointToLocal(Vector2 screenPoint) const;
    // Whether a tap at the screen point lands on the rectangle: lower edges
    // inside, upper edges outside.
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    // Reference pixels to screen pixels on each axis (the same factor),
    // from the Screen size.
    static Vector2 ScreenScale();
    // The whole canvas in reference pixels: REFERENCE_WIDTH x
    // REFERENCE_HEIGHT or larger along the Screen's longer side.
    static Rect CanvasReferenceRect();
    // The reference screen centred in the canvas (reference pixels): where a
    // screen's widgets placed at a fraction of it lie (isReferenceColumn).
    static Rect ReferenceColumnRect();

private:
    Rect ParentReferenceRect() const;
};

} // namespace Engine::UI

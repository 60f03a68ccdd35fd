#include "engine/ui/RectTransform.h"

#include "engine/Screen.h"
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace Engine::UI {

void RectTransform::Stretch() {
    AnchorMin = {0.0f, 0.0f};
    AnchorMax = {1.0f, 1.0f};
    AnchoredPosition = {0.0f, 0.0f};
    SizeDelta = {0.0f, 0.0f};
}

void RectTransform::Place(Vector2 anchor, Vector2 offset, Vector2 size) {
    AnchorMin = anchor;
    AnchorMax = anchor;
    Pivot = anchor;
    AnchoredPosition = offset;
    SizeDelta = size;
}

Rect RectTransform::CanvasReferenceRect() {
    const Vector2 scale = ScreenScale();
    return Rect{0.0f, 0.0f, static_cast<float>(Screen::width()) / scale.x,
                static_cast<float>(Screen::height()) / scale.y};
}

namespace {

// The reference screen centred in a rectangle, cut to it where it is smaller.
Rect CentredReference(const Rect& outer) {
    const float width = std::min(outer.Width, RectTransform::REFERENCE_WIDTH);
    const float height = std::min(outer.Height, RectTransform::REFERENCE_HEIGHT);
    return Rect{outer.X + (outer.Width - width) * 0.5f, outer.Y + (outer.Height - height) * 0.5f,
                width, height};
}

} // namespace

Rect RectTransform::ReferenceColumnRect() {
    return CentredReference(CanvasReferenceRect());
}

Rect RectTransform::ParentReferenceRect() const {
    const Rect screen = CanvasReferenceRect();
    const GameObject* parent = gameObject().parent();
    if (parent == nullptr) {
        return screen;
    }
    const auto* parentRect = parent->GetComponentInParent<RectTransform>(true);
    if (parentRect == nullptr) {
        return screen;
    }
    Rect rect = parentRect->ReferenceRect();
    if (!parentRect->isReferenceColumn) {
        return rect;
    }
    // Along each axis on which the child is placed strictly inside, it is
    // placed in the centred reference screen.
    const Rect column = CentredReference(rect);
    const auto isInside = [this](int axis) {
        const float anchor = AnchorMin[axis];
        return anchor == AnchorMax[axis] && anchor > 0.0f && anchor < 1.0f;
    };
    if (isInside(0)) {
        rect.X = column.X;
        rect.Width = column.Width;
    }
    if (isInside(1)) {
        rect.Y = column.Y;
        rect.Height = column.Height;
    }
    return rect;
}

Rect RectTransform::ReferenceRect() const {
    // A canvas is the screen, whatever its own fields say.
    if (GetComponent<Canvas>() != nullptr) {
        return CanvasReferenceRect();
    }
    const Rect parent = ParentReferenceRect();
    const Vector2 parentMin{parent.XMin(), parent.YMin()};
    const Vector2 parentSize{parent.Width, parent.Height};
    const Vector2 anchorMin = parentMin + AnchorMin * parentSize;
    const Vector2 anchorMax = parentMin + AnchorMax * parentSize;
    const Vector2 size = glm::max(anchorMax - anchorMin + SizeDelta, Vector2{0.0f, 0.0f});
    const Vector2 pivotPoint = anchorMin + (anchorMax - anchorMin) * Pivot + AnchoredPosition;
    const Vector2 min = pivotPoint - Pivot * size;
    return Rect{min.x, min.y, size.x, size.y};
}

Vector2 RectTransform::ScreenScale() {
    // The same on both axes, so that nothing is stretched: the reference
    // screen fits the window, and the canvas extends along the longer side.
    const float scale = std::min(static_cast<float>(Screen::width()) / REFERENCE_WIDTH,
                                 static_cast<float>(Screen::height()) / REFERENCE_HEIGHT);
    return {scale, scale};
}

Rect RectTransform::ScreenRect() const {
    const Rect reference = ReferenceRect();
    const Vector2 scale = ScreenScale();
    return Rect{reference.X * scale.x, reference.Y * scale.y, reference.Width * scale.x,
                reference.Height * scale.y};
}

Rect RectTransform::LocalRect() const {
    const Rect screen = ScreenRect();
    return Rect{-Pivot.x * screen.Width, -Pivot.y * screen.Height, screen.Width, screen.Height};
}

Vector2 RectTransform::ScreenPointToLocal(Vector2 screenPoint) const {
    const Rect screen = ScreenRect();
    const Vector2 pivot{screen.X + Pivot.x * screen.Width, screen.Y + Pivot.y * screen.Height};
    return screenPoint - pivot;
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    // Tested on the screen rectangle itself: going through the local space
    // would round the edges differently from what the drawer shows.
    return ScreenRect().Contains(screenPoint);
}

} // namespace Engine::UI

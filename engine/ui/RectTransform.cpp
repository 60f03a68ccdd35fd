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
    const float reference[2] = {REFERENCE_WIDTH, REFERENCE_HEIGHT};
    float* origin[2] = {&rect.X, &rect.Y};
    float* extent[2] = {&rect.Width, &rect.Height};
    for (int axis = 0; axis < 2; ++axis) {
        const float anchor = AnchorMin[axis];
        const bool isInside = anchor == AnchorMax[axis] && anchor > 0.0f && anchor < 1.0f;
        if (isInside && *extent[axis] > reference[axis]) {
            *origin[axis] += (*extent[axis] - reference[axis]) * 0.5f;
            *extent[axis] = reference[axis];
        }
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

#pragma once

#include "engine/Math.h"

namespace Engine {

// An axis-aligned rectangle in screen pixels (or in a panel's local units),
// given by its lower-left corner and its size. The screen's origin is its
// bottom-left corner, y grows upwards.
struct Rect {
    float X{0.0f};      // lower edge on x
    float Y{0.0f};      // lower edge on y
    float Width{0.0f};  // >= 0
    float Height{0.0f}; // >= 0

    static Rect MinMax(float xMin, float yMin, float xMax, float yMax) {
        return Rect{xMin, yMin, xMax - xMin, yMax - yMin};
    }

    float XMin() const { return X; }
    float YMin() const { return Y; }
    float XMax() const { return X + Width; }
    float YMax() const { return Y + Height; }
    Vector2 Center() const { return {X + Width * 0.5f, Y + Height * 0.5f}; }

    // Lower edges are inside and upper edges outside, so two rectangles that
    // share an edge never both claim a point on it.
    bool Contains(const Vector2& point) const {
        return point.x >= XMin() && point.x < XMax() && point.y >= YMin() && point.y < YMax();
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace Engine

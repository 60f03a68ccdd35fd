#pragma once

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace Engine {

// The simple solid shapes that a ShapeRenderer can show.
enum class ShapeType {
    Box,      // size: full extents on x, y and z
    Plane,    // flat on the local x-z plane, facing +y; size.x by size.z (size.y unused)
    Quad,     // flat on the local x-y plane, facing -z; size.x by size.y (size.z unused)
    Cylinder, // upright along local y: height size.y, diameters size.x and size.z
    Sphere,   // diameters size.x, size.y and size.z (an ellipsoid when they differ)
    // A soft round shadow flat on the local x-z plane, as Plane: diameters
    // size.x and size.z; the colour's alpha at the centre, none at the rim.
    Shadow,
};

// Marks an object as visible in the 3-D view: one solid shape of a colour,
// centred on `center` in the object's local space and turned and scaled with
// its Transform. Whoever draws (the desktop backend) draws every enabled
// renderer of an active object; headless runs ignore it. A renderer on the
// object of a ParticleSystem is the look of that effect's particles: it is
// drawn only while the effect plays, as a burst of small copies.
class ShapeRenderer final : public Component {
public:
    ShapeType shape{ShapeType::Box};
    Color color{0.8f, 0.8f, 0.8f, 1.0f}; // alpha 0 … 1 blends over what is behind
    Vector3 size{1.0f, 1.0f, 1.0f};      // local metres, see ShapeType
    Vector3 center{0.0f, 0.0f, 0.0f};    // local position of the shape's centre
    // Drawn in ascending layers, far to near within a layer. Flat shapes that
    // lie on others (the floor, a surface on it) take lower layers so that
    // they never cover what stands on them.
    int sortingLayer{0};

    // The shape's local-to-world matrix: the object's, then the centre and
    // the size. The unit shape (a cube of side 1, a plane of 1 x 1, …) drawn
    // through it gives the renderer's shape.
    glm::mat4 ShapeToWorldMatrix() const;
};

} // namespace Engine

#pragma once

#include "engine/Component.h"
#include "engine/ar/IARFramework.h"

#include <vector>

namespace Engine {

// Plane detection of the AR session: detection runs while this component is
// enabled and its object is active, and stops when it is disabled or hidden.
// Planes found before stay and can still be hit. Main loop only.
class ARPlaneManager final : public Component {
public:
    // The detected planes, oldest first; empty without a session.
    std::vector<ARPlane> planes() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void SetDetection(bool isDetecting) const;
};

} // namespace Engine

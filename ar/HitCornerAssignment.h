#pragma once

#include "ar/IPlayer.h"
#include "ar/TrackingLossHint.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"

#include <cstddef>
#include <functional>
#include <vector>

class AreaCorner;

// The corner walk on the play-area object: lays out the four corner markers
// and the surface plane for the area's size, and during a walk marks each
// corner reached once the player comes within minHitCornerDistance of it.
// Main loop only.
//
// Corner order (area frame, w wide along x, d deep along z, seen from where
// the player stood at placement): 0 near left (−w/2, −d/2), 1 far left
// (−w/2, +d/2), 2 near right (+w/2, −d/2), 3 far right (+w/2, +d/2).
class HitCornerAssignment : public Engine::Component {
public:
    static constexpr std::size_t CORNER_COUNT = 4;

    std::vector<Engine::ObjectRef<AreaCorner>> corners; // set by the template, in corner order
    Engine::ObjectRef<Engine::GameObject> surfacePlane; // a 10 × 10 model at scale 1
    float minHitCornerDistance{1.0f};                   // metres, reached when strictly closer

    // Shows every corner unreached at the corners of a w × d area (x = w,
    // y = d, metres) and scales the surface plane to cover it.
    void Initialize(Engine::Vector2 areaSize);
    // Starts a walk: every corner unreached, the corner screen shown with
    // onCancel behind its cancel button. onAllCornersTouched is called once,
    // after the walk has stopped, when the last corner is reached.
    void StartAssignment(PlayerRef player, std::function<void()> onAllCornersTouched,
                         std::function<void()> onCancel);
    // Ends a walk: the corners hidden (hideCorners) or shown unreached.
    void StopAssignment(bool hideCorners);

    bool IsAssignmentActive() const { return assignmentIsActive; }
    // The corners reached in the current or last walk, in the order reached.
    const std::vector<Engine::ObjectRef<AreaCorner>>& HittedCorners() const {
        return hittedCorners;
    }

protected:
    void Awake() override;
    void Update() override;

private:
    // True when this was the last corner: the walk has ended and its
    // callback has run.
    bool ShowCornerReached(AreaCorner& corner);
    bool IsHit(const AreaCorner& corner) const;

    std::vector<Engine::ObjectRef<AreaCorner>> hittedCorners;
    bool assignmentIsActive{false};
    PlayerRef player;
    std::function<void()> onAllCornersScannedCallback;
    TrackingLossHint trackingLossHint;
};

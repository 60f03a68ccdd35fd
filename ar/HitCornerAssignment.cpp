/*
 * Lays out the corner markers and the surface plane, then runs the walk between the corners.
 * Initialize only places things. StartAssignment clears the reached list and arms Update, which
 * compares the player's position each frame with the corners not reached yet. ShowCornerReached
 * records a hit and, on the last one, ends the walk and runs the stored callback. StopAssignment
 * ends a walk without running it.
 */
#include "ar/HitCornerAssignment.h"

#include "ar/ARScreens.h"
#include "ar/AreaCorner.h"
#include "engine/Debug.h"
#include "engine/Transform.h"

#include <algorithm>
#include <array>
#include <utility>

void HitCornerAssignment::Awake() {
    if (corners.size() < CORNER_COUNT) {
        Engine::Debug::LogError("Didn't set 4 corners in the HitCornerAssignment", this);
    }
}

void HitCornerAssignment::Initialize(Engine::Vector2 areaSize) {
    const float halfWidth = areaSize.x * 0.5f;
    const float halfDepth = areaSize.y * 0.5f;
    // An area of 4 by 6 puts the markers at (-2, -3), (-2, 3), (2, -3) and (2, 3).
    const std::array<Engine::Vector2, CORNER_COUNT> layout{{
        {-halfWidth, -halfDepth},
        {-halfWidth, halfDepth},
        {halfWidth, -halfDepth},
        {halfWidth, halfDepth},
    }};
    // A template with fewer corners was reported when the area was created;
    // the corners it has are still laid out.
    for (std::size_t i = 0; i < corners.size() && i < CORNER_COUNT; ++i) {
        if (AreaCorner* corner = corners[i].Get()) {
            corner->Show(false);
            corner->SetLocalPosition(layout[i].x, layout[i].y);
        }
    }
    if (Engine::GameObject* plane = surfacePlane.Get()) {
        // A side of 4 m needs a scale of 0.4, as the model spans 10 at scale 1.
        plane->transform().SetLocalScale(
            Engine::Vector3{areaSize.x * 0.1f, 1.0f, areaSize.y * 0.1f});
    }
}

void HitCornerAssignment::StartAssignment(PlayerRef player,
                                          std::function<void()> onAllCornersTouched,
                                          std::function<void()> onCancel) {
    // Cleared at the start and not in StopAssignment, so HittedCorners still answers for the last
    // walk after it has ended.
    hittedCorners.clear();
    assignmentIsActive = true;
    this->player = std::move(player);
    onAllCornersScannedCallback = std::move(onAllCornersTouched);
    for (const auto& corner : corners) {
        if (corner) {
            corner->Show(false);
        }
    }
    ARScreens::ActivateCheckCornerScreen(std::move(onCancel));
}

void HitCornerAssignment::StopAssignment(bool hideCorners) {
    for (const auto& corner : corners) {
        if (!corner) {
            continue;
        }
        if (hideCorners) {
            corner->Hide();
        } else {
            corner->Show(false);
        }
    }
    assignmentIsActive = false;
    trackingLossHint.Hide();
}

void HitCornerAssignment::Update() {
    if (!assignmentIsActive) {
        return;
    }
    const IPlayer* source = player.Get();
    if (source == nullptr || trackingLossHint.Update(*this)) {
        return;
    }
    const Engine::Vector3 playerPosition = source->Position();
    // By index, and left as soon as the walk is complete: the callback of the
    // last corner may lay the corners out anew.
    for (std::size_t i = 0; i < corners.size(); ++i) {
        AreaCorner* corner = corners[i].Get();
        if (corner == nullptr || IsHit(*corner)) {
            continue;
        }
        // The distance includes height: with a limit of 1, a phone 0.8 above the marker has to
        // come within 0.6 of it sideways.
        if (glm::distance(corner->Position(), playerPosition) < minHitCornerDistance &&
            ShowCornerReached(*corner)) {
            return; // a walk that its callback started again begins next frame
        }
    }
}

bool HitCornerAssignment::IsHit(const AreaCorner& corner) const {
    return std::any_of(hittedCorners.begin(), hittedCorners.end(),
                       [&](const Engine::ObjectRef<AreaCorner>& hit) { return hit == &corner; });
}

bool HitCornerAssignment::ShowCornerReached(AreaCorner& corner) {
    corner.Show(true);
    hittedCorners.emplace_back(corner);
    const int reached = static_cast<int>(hittedCorners.size());
    ARScreens::ShowCornerProgress(reached);
    if (hittedCorners.size() == corners.size()) {
        // The walk is ended before the callback runs; afterwards, this would switch off a walk
        // that the callback had just started.
        assignmentIsActive = false;
        trackingLossHint.Hide();
        if (onAllCornersScannedCallback) {
            // Called through a copy, because a callback that starts a new walk assigns over the
            // stored function while it is still running.
            std::function<void()> callback = onAllCornersScannedCallback;
            callback();
        }
        return true;
    }
    return false;
}

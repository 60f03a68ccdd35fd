#pragma once

#include "ar/IPlayer.h"
#include "ar/TrackingLossHint.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"
#include "engine/Scene.h"

#include <cstdint>
#include <functional>
#include <vector>

class ARTarget;

// The run over the targets, on the play-area object: shows one target at a
// time at the run's positions, in list order, and removes it once the player
// has held the phone within its reach for its removal duration. The run's
// time limit is kept by the caller, which stops the monitor. Main loop only.
//
// Frames: the area object's origin is the area centre on the ground, +y up,
// +z away from where the player stood at placement. A run's positions are
// area-relative from the area's near-left corner: (0, h, 0) is h metres above
// corner 0 (−w/2, −d/2) and (w, h, d) above the far-right corner; the
// monitor adds standardTargetOffset = (−w/2, 0, −d/2) and applies the area
// object's transform.
//
// Removal timing: time counts on frames in which the player is within reach,
// from the frame after the one in which the player came within reach;
// leaving the reach for one frame loses the time; the target goes on the
// first frame at which the time reaches its removal duration, and the next
// target appears in that same frame.
class ChallengeMonitor : public Engine::Component {
public:
    Engine::Template targetTemplate; // builds the single target object; set by the template

    // standardTargetOffset = (−w/2, 0, −d/2) for a w × d area (x = w, y = d).
    void InitializeAreaSize(Engine::Vector2 size);
    // Starts a run over targetPositions (area-relative, as above) with the
    // first target shown; onChallengeCompleted runs when the last one is
    // removed. The target object is created on the first run and reused.
    void StartChallenge(PlayerRef player, std::vector<Engine::Vector3> targetPositions,
                        std::function<void()> onChallengeCompleted);
    // Ends the run and hides the target. A removal in progress keeps its
    // time until the next run starts, which begins with none under way.
    void StopChallenge();

    std::uint8_t RemovedTargetCount() const { return removedTargetCount; }
    int remainingTargetCount() const;

    // Conversions between a run's area-relative positions and world points,
    // through the area object's transform as it stands now.
    Engine::Vector3 AreaToWorld(Engine::Vector3 targetPosition) const;
    Engine::Vector3 WorldToArea(Engine::Vector3 worldPoint) const;
    Engine::Vector3 StandardTargetOffset() const { return standardTargetOffset; }

    bool IsChallengeActive() const { return challengeIsActive; }
    // Index of the target shown; −1 before the first of a run.
    int TargetIndex() const { return targetIndex; }
    // The one target object; none before the first run.
    ARTarget* SpawnedTarget() const { return spawnedTarget.Get(); }
    // Seconds spent within reach of the target being removed; 0 when none is.
    float AtTargetTime() const { return atTargetTime; }
    bool IsRemoving() const { return static_cast<bool>(closeTarget); }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void PlaceNewTarget();
    // A target of the list stands and has not been removed yet.
    bool IsShowingTarget() const;
    void RemoveCloseTarget();
    void StopRemoving();

    std::uint8_t removedTargetCount{0};
    Engine::Vector3 standardTargetOffset{0.0f, 0.0f, 0.0f};
    PlayerRef player;
    std::function<void()> onChallengeCompletedCallback;
    bool challengeIsActive{false};
    std::vector<Engine::Vector3> targetPositions;
    int targetIndex{-1};
    Engine::ObjectRef<ARTarget> spawnedTarget;
    TrackingLossHint trackingLossHint;
    Engine::ObjectRef<ARTarget> closeTarget;
    float atTargetTime{0.0f};
};

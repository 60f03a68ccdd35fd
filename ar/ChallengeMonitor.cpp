/*
 * Leads the player through a list of targets with a single target object that is moved from
 * position to position. StartChallenge resets the counters and shows the first target; Update then
 * measures the time within reach, removes the target when it is up and places the next one or
 * reports the end. closeTarget is set only while a removal is under way and decides which part of
 * Update runs. InitializeAreaSize has to come before StartChallenge, because a position is
 * converted with the offset when its target is spawned. The run stays active after the last target
 * until StopChallenge.
 */
#include "ar/ChallengeMonitor.h"

#include "ar/ARScreens.h"
#include "ar/ARTarget.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <algorithm>
#include <utility>

void ChallengeMonitor::InitializeAreaSize(Engine::Vector2 size) {
    standardTargetOffset = Engine::Vector3{size.x * -0.5f, 0.0f, size.y * -0.5f};
}

void ChallengeMonitor::StartChallenge(PlayerRef player,
                                      std::vector<Engine::Vector3> targetPositions,
                                      std::function<void()> onChallengeCompleted) {
    this->targetPositions = std::move(targetPositions);
    this->player = std::move(player);
    onChallengeCompletedCallback = std::move(onChallengeCompleted);
    challengeIsActive = true;
    // Time spent at a target of an earlier run counts for nothing in this one.
    StopRemoving();
    // Undoes the Activate(false) of an earlier StopChallenge. On the first run there is no target
    // yet; PlaceNewTarget creates it.
    if (ARTarget* target = spawnedTarget.Get()) {
        target->Activate(true);
    }
    removedTargetCount = 0;
    // PlaceNewTarget counts up before it reads the list, so -1 leads to position 0.
    targetIndex = -1;
    PlaceNewTarget();
}

void ChallengeMonitor::StopChallenge() {
    challengeIsActive = false;
    trackingLossHint.Hide();
    if (ARTarget* target = spawnedTarget.Get()) {
        target->Activate(false);
    }
    ARScreens::HideTargetGuidance();
}

int ChallengeMonitor::remainingTargetCount() const {
    return static_cast<int>(targetPositions.size()) - static_cast<int>(removedTargetCount);
}

Engine::Vector3 ChallengeMonitor::AreaToWorld(Engine::Vector3 targetPosition) const {
    // The offset belongs to the area's frame, so it is added before the transform. In a 4 by 6
    // area, (4, 1, 6) plus (-2, 0, -3) gives (2, 1, 3), half the width and depth from the centre.
    return transform().TransformPoint(targetPosition + standardTargetOffset);
}

Engine::Vector3 ChallengeMonitor::WorldToArea(Engine::Vector3 worldPoint) const {
    return transform().InverseTransformPoint(worldPoint) - standardTargetOffset;
}

bool ChallengeMonitor::IsShowingTarget() const {
    // The target at index 1 is showing while one has been removed and gone once two have. This
    // ends the guidance after the last target, whose index does not move on.
    return targetIndex >= 0 && targetIndex < static_cast<int>(targetPositions.size()) &&
           static_cast<int>(removedTargetCount) <= targetIndex;
}

void ChallengeMonitor::PlaceNewTarget() {
    if (!spawnedTarget) {
        if (!targetTemplate) {
            Engine::Debug::LogError("No target template set on the ChallengeMonitor", this);
            return;
        }
        Engine::GameObject& created = scene().Instantiate(targetTemplate, nullptr);
        spawnedTarget = created.GetComponent<ARTarget>();
        if (!spawnedTarget) {
            Engine::Debug::LogError("The target template has no ARTarget", this);
            scene().Destroy(created);
            return;
        }
    }
    ++targetIndex;
    if (targetIndex >= static_cast<int>(targetPositions.size())) {
        Engine::Debug::LogWarning("Target index > targetPositions.Length, aborting", &gameObject());
        return;
    }
    spawnedTarget->Spawn(AreaToWorld(targetPositions[static_cast<std::size_t>(targetIndex)]));
}

void ChallengeMonitor::Update() {
    if (!challengeIsActive) {
        return;
    }
    const IPlayer* source = player.Get();
    if (source == nullptr) {
        return;
    }
    // A frozen pose must not go on removing a target the player may have left.
    if (trackingLossHint.Update(*this)) {
        StopRemoving();
        return;
    }
    const Engine::Vector3 playerPosition = source->Position();
    if (const ARTarget* shown = spawnedTarget.Get(); shown != nullptr && IsShowingTarget()) {
        ARScreens::ShowTargetGuidance({shown->target().position(), playerPosition, shown->Reach()});
    }
    if (ARTarget* target = closeTarget.Get()) {
        if (target->PlayerCanRemove(playerPosition)) {
            // With a duration of 1 s and frames of 0.25 s, the frame that comes within reach only
            // starts the removal, the next three show 0.25, 0.5 and 0.75, and the fourth removes
            // the target.
            atTargetTime += Engine::Time::deltaTime();
            // A duration of 0 (or less) completes on the first counted frame.
            const float duration = target->RemovalDuration();
            const float progress = duration > 0.0f ? std::min(atTargetTime / duration, 1.0f) : 1.0f;
            if (progress < 1.0f) {
                ARScreens::ShowRemovalProgress(progress);
                return;
            }
            RemoveCloseTarget();
            // Of three targets, indices 0 and 1 lead to another one and index 2 completes the run.
            if (targetIndex < static_cast<int>(targetPositions.size()) - 1) {
                PlaceNewTarget();
            } else if (onChallengeCompletedCallback) {
                // A copy, because the callback may call StartChallenge, which overwrites the
                // member while it is being called.
                std::function<void()> callback = onChallengeCompletedCallback;
                callback();
            }
            // Ends the frame here, so a new target already within reach starts its removal on the
            // next frame at the earliest.
            return;
        }
        StopRemoving();
    }
    ARTarget* target = spawnedTarget.Get();
    if (target != nullptr && target->PlayerCanRemove(playerPosition)) {
        closeTarget = target;
        target->StartRemoving();
    }
}

// Needs closeTarget to be set, as Update makes sure of before the call.
void ChallengeMonitor::RemoveCloseTarget() {
    ARTarget* target = closeTarget.Get();
    target->StopRemoving();
    target->ShowRemovedFeedback();
    closeTarget.Reset();
    atTargetTime = 0.0f;
    ++removedTargetCount;
    ARScreens::ShowTargetRemoved(static_cast<int>(targetPositions.size()) -
                                 static_cast<int>(removedTargetCount));
}

// May also be called with no removal under way, as StartChallenge does; it then just hides the
// progress and clears the time.
void ChallengeMonitor::StopRemoving() {
    if (ARTarget* target = closeTarget.Get()) {
        target->StopRemoving();
    }
    ARScreens::HideRemovalProgress();
    closeTarget.Reset();
    atTargetTime = 0.0f;
}

void ChallengeMonitor::OnDestroy() {
    // The target object lives at the world root but belongs to this area.
    if (ARTarget* target = spawnedTarget.Get()) {
        scene().Destroy(target->gameObject());
    }
}

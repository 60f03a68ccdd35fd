#pragma once

#include "engine/Math.h"

#include <functional>

// How the AR parts reach the scanning and run screens without depending on
// the screens folder: the scene builder links each operation to the screen's
// single instance (SelectAreaScreen, CheckCornerScreen, GameplayScreen), and
// the AR parts call the operations here. An operation without a link does
// nothing, so the AR parts run without any screens (tests, the development
// harness). Process-wide; main loop only.
class ARScreens {
public:
    struct TargetGuidance {
        Engine::Vector3 Target{0.0f, 0.0f, 0.0f};
        Engine::Vector3 Player{0.0f, 0.0f, 0.0f};
        float Reach{0.0f}; // metres
    };

    struct Links {
        // SelectAreaScreen.ShowSurfaceHint: ask the player to point at the floor.
        std::function<void()> ShowSurfaceHint;
        // CheckCornerScreen.Activate: its cancel button calls onCancelButtonPressed.
        std::function<void(std::function<void()> onCancelButtonPressed)> ActivateCheckCornerScreen;
        // CheckCornerScreen.ShowProgress: corners reached so far, 0 … 4.
        std::function<void(int scannedCorners)> ShowCornerProgress;
        // GameplayScreen.ShowRemovalProgress: fraction 0 … 1 of the removal time.
        std::function<void(float progress)> ShowRemovalProgress;
        // GameplayScreen.HideRemovalProgress.
        std::function<void()> HideRemovalProgress;
        // GameplayScreen.ShowTargetRemoved: flags still to remove in this run.
        std::function<void(int remainingTargets)> ShowTargetRemoved;
        // The hint that the phone has lost tracking, shown or hidden.
        std::function<void(bool isLost)> ShowTrackingLost;
        // The desktop player's phone height changed (or was held at a limit:
        // hasMoved false), in metres above the floor.
        std::function<void(float height, bool hasMoved)> ShowPhoneHeight;
        // Each frame of a run: where the current target's reference point and
        // the player are (world), and how near the player must come.
        std::function<void(const TargetGuidance& guidance)> ShowTargetGuidance;
        // The run is over: no target to point at.
        std::function<void()> HideTargetGuidance;
    };

    // Replaces every link at once; Links{} removes them all.
    static void SetLinks(Links links);

    static void ShowSurfaceHint();
    static void ActivateCheckCornerScreen(std::function<void()> onCancelButtonPressed);
    static void ShowCornerProgress(int scannedCorners);
    static void ShowRemovalProgress(float progress);
    static void HideRemovalProgress();
    static void ShowTargetRemoved(int remainingTargets);
    static void ShowTrackingLost(bool isLost);
    static void ShowPhoneHeight(float height, bool hasMoved);
    static void ShowTargetGuidance(const TargetGuidance& guidance);
    static void HideTargetGuidance();
};

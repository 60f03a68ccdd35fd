/*
 * Fills a table of callbacks when the component awakes and hands it to ARScreens, so that calls
 * made there reach the screens. The callbacks hold no pointers: each looks up its screen or
 * overlay at the moment of the call. Destroying the component puts an empty table in place of the
 * filled one.
 */
#include "scenes/ARScreenLinks.h"

#include "ar/ARScreens.h"
#include "screens/CheckCornerScreen.h"
#include "screens/GameplayScreen.h"
#include "screens/GuidanceOverlay.h"
#include "screens/SelectAreaScreen.h"

#include <utility>

void ARScreenLinks::Awake() {
    ARScreens::Links links;
    links.ShowSurfaceHint = [] {
        // With no such screen at the time of the call, the request is dropped; the corner and
        // gameplay links below do the same.
        if (SelectAreaScreen* screen = SelectAreaScreen::Instance()) {
            screen->ShowSurfaceHint();
        }
    };
    links.ActivateCheckCornerScreen = [](std::function<void()> onCancelButtonPressed) {
        if (CheckCornerScreen* screen = CheckCornerScreen::Instance()) {
            // The handler was taken by value, so it can be moved on to the screen.
            screen->Activate(std::move(onCancelButtonPressed));
        }
    };
    links.ShowCornerProgress = [](int scannedCorners) {
        if (CheckCornerScreen* screen = CheckCornerScreen::Instance()) {
            screen->ShowProgress(scannedCorners);
        }
    };
    links.ShowRemovalProgress = [](float progress) {
        if (GameplayScreen* screen = GameplayScreen::Instance()) {
            screen->ShowRemovalProgress(progress);
        }
    };
    links.HideRemovalProgress = [] {
        if (GameplayScreen* screen = GameplayScreen::Instance()) {
            screen->HideRemovalProgress();
        }
    };
    links.ShowTargetRemoved = [](int remainingTargets) {
        if (GameplayScreen* screen = GameplayScreen::Instance()) {
            screen->ShowTargetRemoved(remainingTargets);
        }
    };
    links.ShowTrackingLost = [](bool isLost) {
        // Instance() gives a reference here and not a pointer, so there is no absent case to skip.
        GuidanceOverlay::Instance().ShowTrackingLost(isLost);
    };
    // The link's signature has a second argument, but the overlay takes only the height.
    links.ShowPhoneHeight = [](float height, bool /*hasMoved*/) {
        GuidanceOverlay::Instance().ShowPhoneHeight(height);
    };
    links.ShowTargetGuidance = [](const ARScreens::TargetGuidance& guidance) {
        // The two guidance structs are separate types, so the fields are copied across one by one.
        GuidanceOverlay::Instance().ShowTargetGuidance(
            GuidanceOverlay::Guidance{guidance.Target, guidance.Player, guidance.Reach});
    };
    links.HideTargetGuidance = [] { GuidanceOverlay::Instance().HideTargetGuidance(); };
    ARScreens::SetLinks(std::move(links));
}

void ARScreenLinks::OnDestroy() {
    ARScreens::SetLinks({});
}

/*
 * Forwards each screen operation to the function linked for it in one process-wide set of links.
 * The operations all go through Call, which skips an empty link and otherwise runs a copy of it.
 * Until SetLinks is called the whole set is empty.
 */
#include "ar/ARScreens.h"

#include <utility>

namespace {

ARScreens::Links& Current() {
    static ARScreens::Links links;
    return links;
}

// A copy, so that a screen that relinks from inside its own operation does
// not destroy the function that is running.
template <class Function, class... Args>
void Call(const Function& link, Args&&... args) {
    // `link` refers into the shared set, so after `running` returns it may already hold another
    // function.
    if (link) {
        Function running = link;
        running(std::forward<Args>(args)...);
    }
}

} // namespace

void ARScreens::SetLinks(Links links) {
    Current() = std::move(links);
}

void ARScreens::ShowSurfaceHint() {
    Call(Current().ShowSurfaceHint);
}

// With no link, the cancel callback is dropped without being called.
void ARScreens::ActivateCheckCornerScreen(std::function<void()> onCancelButtonPressed) {
    Call(Current().ActivateCheckCornerScreen, std::move(onCancelButtonPressed));
}

void ARScreens::ShowCornerProgress(int scannedCorners) {
    Call(Current().ShowCornerProgress, scannedCorners);
}

void ARScreens::ShowRemovalProgress(float progress) {
    Call(Current().ShowRemovalProgress, progress);
}

void ARScreens::HideRemovalProgress() {
    Call(Current().HideRemovalProgress);
}

void ARScreens::ShowTargetRemoved(int remainingTargets) {
    Call(Current().ShowTargetRemoved, remainingTargets);
}

void ARScreens::ShowTrackingLost(bool isLost) {
    Call(Current().ShowTrackingLost, isLost);
}

void ARScreens::ShowPhoneHeight(float height, bool hasMoved) {
    Call(Current().ShowPhoneHeight, height, hasMoved);
}

void ARScreens::ShowTargetGuidance(const TargetGuidance& guidance) {
    Call(Current().ShowTargetGuidance, guidance);
}

void ARScreens::HideTargetGuidance() {
    Call(Current().HideTargetGuidance);
}

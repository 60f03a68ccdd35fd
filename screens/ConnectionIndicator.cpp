/*
 * Polls isReconnecting in every Update and turns the answer into two effects: the buttons in
 * serverActions are held non-interactable, and the banner is switched on or off. Build lays out
 * the banner hidden and stores references to it and its two labels, any of which Update accepts as
 * gone. heldActions carries the state between frames: it lists the buttons this component disabled
 * itself, so a button that was already off for another reason stays off afterwards.
 */
#include "screens/ConnectionIndicator.h"

#include "engine/Scene.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "screens/ScreenBuildHelpers.h"
#include "screens/Theme.h"

#include <algorithm>

namespace {

using Engine::GameObject;
using ScreenBuildHelpers::At;
using ScreenBuildHelpers::NO_OFFSET;

// Just above the screens' main action, where the player's eye and thumb
// are, clear of the run's progress sheet.
constexpr float BANNER_CENTRE = 0.225F;
constexpr Engine::Vector2 BANNER_SIZE{Theme::CONTENT_WIDTH + 40.0F, 184.0F};
constexpr Engine::Vector2 LINE_SIZE{Theme::CONTENT_WIDTH, 64.0F};

} // namespace

ConnectionIndicator& ConnectionIndicator::Build(GameObject& parent) {
    return ScreenBuildHelpers::BuildOverlay<ConnectionIndicator>(
        parent, [](GameObject& object, ConnectionIndicator& indicator) {
            GameObject& banner = ScreenBuildHelpers::CreateContainer(
                object, "Banner", At(BANNER_CENTRE), NO_OFFSET, BANNER_SIZE);
            // Filled only while shown: a hidden banner takes no taps.
            Theme::AddPill(banner, Theme::DANGER).CornerRadius = Theme::CARD_RADIUS;
            Engine::UI::Text& title =
                ScreenBuildHelpers::CreateStyledText(banner, "ConnectionText", At(0.68F), LINE_SIZE,
                                                     Theme::TextRole::Heading, Theme::ON_COLOR);
            title.IsRichText = false;
            Engine::UI::Text& reason = ScreenBuildHelpers::CreateStyledText(
                banner, "ReasonText", At(0.28F), LINE_SIZE, Theme::TextRole::Body, Theme::ON_COLOR);
            reason.IsRichText = false;
            banner.SetActive(false);
            indicator.banner = banner;
            indicator.connectionText = title;
            indicator.reasonLabel = reason;
        });
}

// Reads the banner's own active flag, so the answer changes with Update and not at the moment the
// connection does.
bool ConnectionIndicator::IsShowing() const {
    const GameObject* shown = banner.Get();
    return shown != nullptr && shown->activeSelf();
}

void ConnectionIndicator::Update() {
    // An unset isReconnecting counts as connected; calling an empty std::function would throw.
    const bool isShown = isReconnecting && isReconnecting();
    if (isShown) {
        // Every frame: a screen that comes up meanwhile turns its buttons on.
        for (const auto& action : serverActions) {
            Engine::UI::Button* button = action.Get();
            // A button held since an earlier frame fails this test and is not listed again. One
            // that a screen has turned on meanwhile is listed twice, which merely repeats the
            // SetInteractable(true) later.
            if (button != nullptr && button->isInteractable()) {
                button->SetInteractable(false);
                heldActions.push_back(action);
            }
        }
    } else if (!heldActions.empty()) {
        for (const auto& action : heldActions) {
            if (Engine::UI::Button* button = action.Get()) {
                button->SetInteractable(true);
            }
        }
        // Without this, the next connected frame would turn on buttons that a screen has since
        // turned off.
        heldActions.clear();
    }
    GameObject* shown = banner.Get();
    // The buttons are handled before this return because they need attention in every frame, the
    // banner just when its state changes.
    if (shown == nullptr || isShown == shown->activeSelf()) {
        return;
    }
    if (Engine::UI::Text* label = connectionText.Get()) {
        label->SetText(reconnectingText);
    }
    if (Engine::UI::Text* label = reasonLabel.Get()) {
        label->SetText(reasonText);
    }
    shown->SetActive(isShown);
}

/*
 * Builds a strip with a hidden label and, on each update, matches the label's visibility to what
 * isReconnecting reports. The component sits on the strip and only the label below it is switched
 * off, so updates can go on while nothing is shown. The label's own active flag is the state; no
 * second flag is kept.
 */
#include "screens/ConnectionIndicator.h"

#include "engine/Scene.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "screens/ScreenBuildHelpers.h"
#include "screens/Theme.h"

namespace {

using Engine::GameObject;

constexpr float STRIP_HEIGHT = 56.0F; // reference pixels

} // namespace

ConnectionIndicator& ConnectionIndicator::Build(GameObject& parent) {
    return ScreenBuildHelpers::BuildOverlay<ConnectionIndicator>(
        parent, [](GameObject& object, ConnectionIndicator& indicator) {
            // A strip along the top rather than the whole screen.
            auto& strip = *object.GetComponent<Engine::UI::RectTransform>();
            strip.AnchorMin = {0.0F, 1.0F};
            strip.AnchorMax = {1.0F, 1.0F};
            strip.Pivot = {0.5F, 1.0F};
            // The anchors span the parent's full top edge, so a width delta of 0 means full width;
            // the top pivot makes the strip hang down from there.
            strip.SizeDelta = {0.0F, STRIP_HEIGHT};
            GameObject& label = object.CreateChild("ConnectionText");
            label.AddComponent<Engine::UI::RectTransform>().Stretch();
            // Filled only while shown: a hidden strip takes no taps.
            label.AddComponent<Engine::UI::Panel>().BackgroundColor = Theme::OVERLAY;
            auto& text = label.AddComponent<Engine::UI::Text>();
            Theme::Style(text, Theme::TextRole::Caption, Theme::ON_OVERLAY);
            text.IsRichText = false;
            label.SetActive(false);
            indicator.connectionText = text;
        });
}

bool ConnectionIndicator::IsShowing() const {
    const Engine::UI::Text* label = connectionText.Get();
    return label != nullptr && label->gameObject().activeSelf();
}

void ConnectionIndicator::Update() {
    Engine::UI::Text* label = connectionText.Get();
    if (label == nullptr) {
        return;
    }
    // Without a callback the connection counts as present and the label stays hidden.
    const bool isShown = isReconnecting && isReconnecting();
    if (isShown == label->gameObject().activeSelf()) {
        return;
    }
    label->SetText(reconnectingText);
    label->gameObject().SetActive(isShown);
}

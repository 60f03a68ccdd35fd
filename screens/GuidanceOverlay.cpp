/*
 * Builds four hidden labels on dark glass and shows each when it is reported. During a run
 * ShowTargetGuidance stamps the frame number and derives both the pointer and the height hint from
 * the same Guidance. Update hides those two once the stamp is too old, and the height label once
 * its time is up. PointerFor works in screen pixels but the layout in reference pixels, so
 * ShowTargetGuidance converts between them.
 */
#include "screens/GuidanceOverlay.h"

#include "engine/Culture.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/physics/Camera.h"
#include "engine/ui/Panel.h"
#include "screens/ScreenBuildHelpers.h"
#include "screens/ScreenBuilder.h"
#include "screens/Theme.h"

#include <algorithm>
#include <cmath>

namespace {

using Engine::GameObject;
using Engine::Vector2;
using Engine::Vector3;
using Engine::UI::Text;

constexpr Vector2 HEIGHT_PANEL_SIZE{560.0F, 110.0F};
constexpr Vector2 POINTER_SIZE{300.0F, 100.0F};
constexpr Vector2 HINT_PANEL_SIZE{960.0F, 110.0F};
constexpr Vector2 TRACKING_PANEL_SIZE{960.0F, 200.0F};

// Returns the text, not the panel. Build and SetShown reach the panel as the text's parent, so the
// two must stay directly nested.
Text& CreateGlassLabel(GameObject& parent, std::string panelName, std::string labelName,
                       Vector2 anchor, Vector2 size) {
    GameObject& panel = ScreenBuildHelpers::CreateContainer(parent, std::move(panelName), anchor,
                                                            ScreenBuildHelpers::NO_OFFSET, size);
    // Dark glass under white text: readable over the sky and the floor alike.
    Theme::AddOverlayPanel(panel);
    GameObject& object = panel.CreateChild(std::move(labelName));
    object.AddComponent<Engine::UI::RectTransform>().Stretch();
    Text& text = object.AddComponent<Text>();
    text.Alignment = Engine::UI::TextAnchor::MiddleCenter;
    text.TextColor = Theme::ON_OVERLAY;
    text.FontSize = Theme::BODY_SIZE;
    text.Style = Engine::UI::FontStyle::Bold;
    text.IsRichText = false;
    panel.SetActive(false);
    return text;
}

std::string Metres(float metres) {
    return Engine::Culture::Current().FormatFixed(metres, 1) + " m";
}

// Leaves out y, the height, so a flag straight overhead is at distance 0.
float HorizontalDistance(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

bool IsFinite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

GuidanceOverlay& GuidanceOverlay::Build(GameObject& parent) {
    using ScreenBuildHelpers::At;
    return ScreenBuildHelpers::BuildOverlay<GuidanceOverlay>(parent, [](GameObject& object,
                                                                        GuidanceOverlay& overlay) {
        Text& height =
            CreateGlassLabel(object, "HeightPanel", "HeightText", At(0.62F), HEIGHT_PANEL_SIZE);
        Text& hint = CreateGlassLabel(object, "HintPanel", "HintText", At(0.55F), HINT_PANEL_SIZE);
        // Anchored at the bottom-left corner, the same origin as screen points, so that
        // ShowTargetGuidance can use its converted point as the anchored position.
        Text& pointer =
            CreateGlassLabel(object, "Pointer", "PointerText", Vector2{0.0F, 0.0F}, POINTER_SIZE);
        Text& tracking = CreateGlassLabel(object, "TrackingPanel", "TrackingText", At(0.7F),
                                          TRACKING_PANEL_SIZE);
        // The arrow's point is its centre.
        pointer.gameObject().parent()->GetComponent<Engine::UI::RectTransform>()->Pivot =
            Vector2{0.5F, 0.5F};
        overlay.heightText = height;
        overlay.hintText = hint;
        overlay.pointerText = pointer;
        overlay.trackingText = tracking;
    });
}

void GuidanceOverlay::ShowPhoneHeight(float height) {
    if (Text* label = heightText.Get()) {
        label->SetText(heightCaption + " " + Metres(height));
        SetShown(heightText, true);
        // Each report restarts the display time; without a label the timer does not start.
        heightShownAt = Engine::Time::time();
    }
}

void GuidanceOverlay::ShowTargetGuidance(const Guidance& guidance) {
    guidanceFrame = Engine::Time::frameCount();
    const Vector2 scale = Engine::UI::RectTransform::ScreenScale();
    // The inset becomes pixels by the vertical scale and then serves both axes.
    const std::optional<Pointer> pointer = PointerFor(guidance, edgeInset * scale.y);
    if (Text* label = pointerText.Get(); label != nullptr && pointer) {
        label->SetText(pointer->Text);
        if (auto* layout =
                label->gameObject().parent() != nullptr
                    ? label->gameObject().parent()->GetComponent<Engine::UI::RectTransform>()
                    : nullptr) {
            // Back to reference pixels: at a scale of 2, the point (1000, 400) becomes (500, 200).
            layout->AnchoredPosition =
                Vector2{pointer->ScreenPoint.x / scale.x, pointer->ScreenPoint.y / scale.y};
        }
    }
    SetShown(pointerText, pointer.has_value());
    const std::optional<std::string> hint = HeightHintFor(guidance);
    if (Text* label = hintText.Get(); label != nullptr && hint) {
        label->SetText(*hint);
    }
    SetShown(hintText, hint.has_value());
}

void GuidanceOverlay::HideTargetGuidance() {
    // A negative stamp also keeps Update from hiding the panels again every frame.
    guidanceFrame = -1;
    SetShown(pointerText, false);
    SetShown(hintText, false);
}

void GuidanceOverlay::ShowTrackingLost(bool isLost) {
    SetShown(trackingText, isLost);
}

std::optional<GuidanceOverlay::Pointer> GuidanceOverlay::PointerFor(const Guidance& guidance,
                                                                    float edgeInsetPixels) {
    const Engine::Camera* camera = Engine::Camera::main();
    if (camera == nullptr || !IsFinite(guidance.Target) || !IsFinite(guidance.Player)) {
        return std::nullopt;
    }
    const auto width = static_cast<float>(Engine::Screen::width());
    const auto height = static_cast<float>(Engine::Screen::height());
    const std::optional<Vector3> projected = camera->WorldToScreenPoint(guidance.Target);
    // A point behind the camera can project inside the screen's bounds too, so the bounds count
    // only together with a positive depth.
    const bool isAhead = projected && projected->z > 0.0F;
    if (isAhead && projected->x >= 0.0F && projected->x < width && projected->y >= 0.0F &&
        projected->y < height) {
        return std::nullopt;
    }
    const Vector2 centre{width * 0.5F, height * 0.5F};
    Vector2 direction{0.0F, -1.0F}; // a point on the camera's plane: below
    if (projected) {
        direction = Vector2{projected->x, projected->y} - centre;
        // Behind the camera the projection comes out mirrored.
        if (!isAhead) {
            direction = -direction;
        }
    }
    // A very short direction has no usable heading, and NaN slips through the length test, hence
    // the separate finite checks.
    if (glm::length(direction) < 1e-3F || !std::isfinite(direction.x) ||
        !std::isfinite(direction.y)) {
        direction = Vector2{0.0F, -1.0F};
    }
    // At least one pixel: a large inset on a small screen would otherwise make the half size
    // negative and send the arrow to the opposite side.
    const float halfWidth = std::max(centre.x - edgeInsetPixels, 1.0F);
    const float halfHeight = std::max(centre.y - edgeInsetPixels, 1.0F);
    // The smaller factor meets the inset border first. On a 1000 by 2000 screen with an inset of
    // 90 the half sizes are 410 and 910; a flag projected ahead at (1100, 2200) gives the
    // direction (600, 1200), factors 0.683 and 0.758, and the point (910, 1820). A zero component
    // gets a huge factor, so that the other axis decides.
    const float stretch = std::min(direction.x != 0.0F ? halfWidth / std::abs(direction.x) : 1e9F,
                                   direction.y != 0.0F ? halfHeight / std::abs(direction.y) : 1e9F);
    Pointer pointer;
    pointer.ScreenPoint = centre + direction * stretch;
    const std::string distance = Metres(HorizontalDistance(guidance.Target, guidance.Player));
    // Finds which border was met by cross-multiplying: in the same example 600 * 910 exceeds 1200
    // * 410, so the arrow points right. An exact corner counts as a side.
    if (std::abs(direction.x) * halfHeight >= std::abs(direction.y) * halfWidth) {
        pointer.Text = direction.x > 0.0F ? distance + " \u2192" : "\u2190 " + distance;
    } else {
        pointer.Text = (direction.y > 0.0F ? "\u2191 " : "\u2193 ") + distance;
    }
    return pointer;
}

std::optional<std::string> GuidanceOverlay::HeightHintFor(const Guidance& guidance) const {
    // A hint needs the full distance beyond the reach but the horizontal one within it. With a
    // reach of 1 m, a flag 1.5 m higher and 0.5 m aside is about 1.58 m away, so the player is
    // told to raise the phone by 1.5 m.
    if (!IsFinite(guidance.Target) || !IsFinite(guidance.Player) ||
        glm::distance(guidance.Target, guidance.Player) <= guidance.Reach ||
        HorizontalDistance(guidance.Target, guidance.Player) > guidance.Reach) {
        return std::nullopt;
    }
    const float rise = guidance.Target.y - guidance.Player.y;
    return (rise > 0.0F ? raiseHint : lowerHint) + " (" + Metres(std::abs(rise)) + ")";
}

void GuidanceOverlay::Update() {
    // The run's monitor reports every frame; a gap means the run is gone.
    if (guidanceFrame >= 0 && Engine::Time::frameCount() - guidanceFrame > 1) {
        HideTargetGuidance();
    }
    if (heightShownAt >= 0.0F && Engine::Time::time() - heightShownAt > heightShowSeconds) {
        heightShownAt = -1.0F;
        SetShown(heightText, false);
    }
}

void GuidanceOverlay::SetShown(const Engine::ObjectRef<Text>& label, bool isShown) const {
    if (const Text* text = label.Get()) {
        if (GameObject* panel = text->gameObject().parent()) {
            // The guidance calls this every frame, so the panel is switched only on a change.
            if (panel->activeSelf() != isShown) {
                panel->SetActive(isShown);
            }
        }
    }
}

/*
 * Turns the positions of flag and player into signs over the camera view: which way to turn or
 * look, and whether to raise or lower the phone. ShowTargetGuidance gets its decisions from
 * PointerFor and HeightHintFor, which change nothing, and writes them to the labels. It has to be
 * called every frame, since Update hides the signs once the calls stop. Timed or expiring signs
 * are tracked by guidanceFrame and heightShownAt, where a negative value means nothing to expire.
 * Panels are shown and hidden through SetShown.
 */
#include "screens/GuidanceOverlay.h"

#include "engine/Culture.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/Transform.h"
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
constexpr Vector2 POINTER_SIZE{300.0F, 100.0F};   // an arrow and its distance
constexpr Vector2 WORD_SIGN_SIZE{640.0F, 100.0F}; // "Behind you: 12.3 m"
// The signs' heights as fractions of the canvas: the turn arrows under the
// middle, the word signs low, above the run's bottom sheet; the hint (0.55)
// and the phone's height (0.62) lie between them and the top panel.
constexpr float TURN_SIGN_HEIGHT = 0.42F;
constexpr float WORD_SIGN_HEIGHT = 0.24F;
constexpr Vector2 HINT_PANEL_SIZE{960.0F, 110.0F};
constexpr Vector2 TRACKING_PANEL_SIZE{960.0F, 200.0F};

// Returns the text, whose direct parent is the glass panel. SetShown and ShowTargetGuidance reach
// the panel through that parent, so no object may be put between the two. The panel starts hidden.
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

// Leaves out the height: from (3, 2, 4) to the origin it is 5.
float HorizontalDistance(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Checked before the geometry: a NaN coordinate makes the angle comparisons false and would end up
// in the distance text.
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
        // Anchored at (0, 0), so that AnchoredPosition can take the canvas coordinates PointerFor
        // computes.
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

// Each call restarts the display time, so repeated calls keep the panel up; Update hides it
// heightShowSeconds after the last one.
void GuidanceOverlay::ShowPhoneHeight(float height) {
    if (Text* label = heightText.Get()) {
        label->SetText(heightCaption + " " + Metres(height));
        SetShown(heightText, true);
        heightShownAt = Engine::Time::time();
    }
}

// The frame number stored first is what Update checks. Pointer and hint are decided separately, so
// both, one or neither may show, and an empty result hides its panel. Lost tracking suppresses the
// pointer but not the height hint.
void GuidanceOverlay::ShowTargetGuidance(const Guidance& guidance) {
    guidanceFrame = Engine::Time::frameCount();
    // Without tracking the view tells nothing about where the flag is.
    const bool isTrackingLost = trackingText.Get() != nullptr &&
                                trackingText.Get()->gameObject().parent() != nullptr &&
                                trackingText.Get()->gameObject().parent()->activeSelf();
    const std::optional<Pointer> pointer = isTrackingLost ? std::nullopt : PointerFor(guidance);
    if (Text* label = pointerText.Get(); label != nullptr && pointer) {
        label->SetText(pointer->Text);
        if (auto* layout =
                label->gameObject().parent() != nullptr
                    ? label->gameObject().parent()->GetComponent<Engine::UI::RectTransform>()
                    : nullptr) {
            layout->AnchoredPosition = pointer->Centre;
            layout->SizeDelta = pointer->Size;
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
    // Stops the check in Update, which would otherwise hide the signs again in every later frame.
    guidanceFrame = -1;
    SetShown(pointerText, false);
    SetShown(hintText, false);
}

// The panel's active flag doubles as the tracking state that ShowTargetGuidance reads. Called
// after it in the same frame, a loss affects the pointer from the next call on.
void GuidanceOverlay::ShowTrackingLost(bool isLost) {
    SetShown(trackingText, isLost);
}

// Gives at most one sign, and none if the flag is in view or there is no camera. The cases are
// tried in order: behind, outside the view to the side, then above or below it. Visibility is
// tested in pixels, while the sign's centre and size are in canvas units.
std::optional<GuidanceOverlay::Pointer>
GuidanceOverlay::PointerFor(const Guidance& guidance) const {
    const Engine::Camera* camera = Engine::Camera::main();
    if (camera == nullptr || !IsFinite(guidance.Target) || !IsFinite(guidance.Player)) {
        return std::nullopt;
    }
    const auto width = static_cast<float>(Engine::Screen::width());
    const auto height = static_cast<float>(Engine::Screen::height());
    const auto isOnScreen = [&](Vector3 point) {
        const std::optional<Vector3> projected = camera->WorldToScreenPoint(point);
        // A point behind the camera can still project to coordinates inside the window, hence the
        // test for positive depth.
        return projected && projected->z > 0.0F && projected->x >= 0.0F && projected->x < width &&
               projected->y >= 0.0F && projected->y < height;
    };
    // The flag stands from the floor (world height 0) up to its top: any of
    // it in view is enough to find it.
    const Vector3 top = guidance.Target;
    // Three samples stand for the whole flag: a top at 1.8 is tested at 1.8, 0.9 and 0.
    if (isOnScreen(top) || isOnScreen({top.x, top.y * 0.5F, top.z}) ||
        isOnScreen({top.x, 0.0F, top.z})) {
        return std::nullopt;
    }
    // Turning is about the ground plane: the phone's tilt does not change
    // which way the player must turn, so the sign does not flip with it.
    const Vector3 forward = camera->transform().Forward();
    const Vector2 ahead{forward.x, forward.z};
    const Vector2 toward{top.x - guidance.Player.x, top.z - guidance.Player.z};
    if (glm::length(toward) < 1e-3F) {
        return std::nullopt; // straight above or below: the height hint's
    }
    const Engine::Vector2 scale = Engine::UI::RectTransform::ScreenScale();
    // Pixels to canvas units: a window 1080 pixels wide at a scale of 1.5 is 720 units wide.
    const Vector2 canvas{width / scale.x, height / scale.y};
    // Heights as the screens lay theirs out: within the reference screen
    // centred in a taller window.
    const Engine::Rect column = Engine::UI::RectTransform::ReferenceColumnRect();
    const auto atHeight = [&column](float fraction) {
        return column.YMin() + column.Height * fraction;
    };
    const std::string distance = Metres(HorizontalDistance(top, guidance.Player));
    Pointer pointer;
    const auto wordSign = [&](Sign kind, const std::string& words) {
        pointer.Kind = kind;
        pointer.Text = words + ": " + distance;
        pointer.Size = WORD_SIGN_SIZE;
        pointer.Centre = {canvas.x * 0.5F, atHeight(WORD_SIGN_HEIGHT)};
        return pointer;
    };
    // Radians, positive to the right. It stays 0 when the camera points straight up or down and
    // has no heading, which leads on to the look-up or look-down sign.
    float angle = 0.0F;
    if (glm::length(ahead) >= 1e-3F) {
        const Vector2 right{ahead.y, -ahead.x}; // +x when facing +z
        // The vectors need no normalising, as their lengths scale both arguments alike. Facing +z
        // with the flag at (1, 1) gives atan2(1, 1), 45 degrees to the right.
        angle = std::atan2(glm::dot(toward, right), glm::dot(toward, ahead));
    }
    // Such an angle may lie outside the view as well, so this test must come before the one for
    // the turn arrows.
    if (std::abs(angle) > BEHIND_ANGLE) {
        return wordSign(Sign::Behind, behindText);
    }
    const float aspect = height > 0.0F ? width / height : 1.0F;
    // Half the horizontal field of view, derived from the vertical one. With 60 degrees and an
    // aspect of 0.5, tan 30 is 0.577, half of it 0.289, and the result about 16 degrees.
    const float halfView = std::atan(std::tan(camera->verticalFieldOfView * 0.5F) * aspect);
    if (std::abs(angle) > halfView) {
        const bool isRight = angle > 0.0F;
        pointer.Kind = isRight ? Sign::TurnRight : Sign::TurnLeft;
        pointer.Text = isRight ? distance + " \u2192" : "\u2190 " + distance;
        pointer.Size = POINTER_SIZE;
        // The position is that of the sign's centre, so half its width is added to keep the whole
        // sign on the canvas. With an edgeInset of 20 the centre lies 170 units from the edge.
        const float inset = edgeInset + POINTER_SIZE.x * 0.5F;
        pointer.Centre = {isRight ? canvas.x - inset : inset, atHeight(TURN_SIGN_HEIGHT)};
        return pointer;
    }
    // Ahead, but above or below what the camera sees.
    const std::optional<Vector3> projected = camera->WorldToScreenPoint(top);
    // In front of the camera, the top's place relative to the middle of the window decides.
    // Otherwise its projection is no use and the camera's pitch decides: a camera pointing down
    // has to come up.
    const bool isAbove =
        projected && projected->z > 0.0F ? projected->y >= height * 0.5F : forward.y < 0.0F;
    return isAbove ? wordSign(Sign::LookUp, lookUpText) : wordSign(Sign::LookDown, lookDownText);
}

// Gives a hint when the flag is within reach across the ground but not in space, so that height is
// what separates the two. With a reach of 0.5, a horizontal distance of 0.3 and a flag 0.8 lower,
// the distance is about 0.85 and the lower hint shows 0.8 m. That figure is the full height
// difference, not the part beyond reach.
std::optional<std::string> GuidanceOverlay::HeightHintFor(const Guidance& guidance) const {
    if (!IsFinite(guidance.Target) || !IsFinite(guidance.Player) ||
        glm::distance(guidance.Target, guidance.Player) <= guidance.Reach ||
        HorizontalDistance(guidance.Target, guidance.Player) > guidance.Reach) {
        return std::nullopt;
    }
    const float rise = guidance.Target.y - guidance.Player.y;
    return (rise > 0.0F ? raiseHint : lowerHint) + " (" + Metres(std::abs(rise)) + ")";
}

// A difference of one frame is allowed, so it does not matter whether this runs before or after
// the frame's ShowTargetGuidance. Guidance last given in frame 100 survives frame 101 and is
// hidden in 102.
void GuidanceOverlay::Update() {
    // The run's monitor reports every frame; a gap means the run is gone.
    if (guidanceFrame >= 0 && Engine::Time::frameCount() - guidanceFrame > 1) {
        HideTargetGuidance();
    }
    if (heightShownAt >= 0.0F && Engine::Time::time() - heightShownAt > heightShowSeconds) {
        // Ends the timing, so the panel is hidden once and not in every later frame.
        heightShownAt = -1.0F;
        SetShown(heightText, false);
    }
}

// Switches the parent panel, so that the glass goes with its text. A label that is gone or has no
// parent is ignored. Callers may repeat the same state every frame, as SetActive is called on a
// change alone.
void GuidanceOverlay::SetShown(const Engine::ObjectRef<Text>& label, bool isShown) const {
    if (const Text* text = label.Get()) {
        if (GameObject* panel = text->gameObject().parent()) {
            if (panel->activeSelf() != isShown) {
                panel->SetActive(isShown);
            }
        }
    }
}

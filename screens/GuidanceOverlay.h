#pragma once

#include "common/SingletonComponent.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <cstdint>
#include <optional>
#include <string>

// Guidance over the 3-D view, shown on its own beside the screens:
//  - the phone's height for a moment after the player raised or lowered it
//  - one sign for a flag that is out of view, each sign with one meaning:
//    turn left or right ("← 1.1 m" at that edge), the flag is behind you
//    ("Behind you: 3.2 m"), look up or down (the flag is ahead but above or
//    below the view); none while any part of the flag is in view. The signs
//    have their own places between the run's top panel and its bottom
//    sheet, apart from the hint, so they never lie over another text.
//  - a hint to raise or lower the phone when the flag is above or below
//    the player but out of reach
//  - a hint that the phone has lost AR tracking, in the corner walk or a run
// Each part hides itself when its news stops coming (the tracking hint when
// the AR parts say it is over). Main loop only.
//
// Widgets (made by GuidanceOverlay::Build):
//   GuidanceOverlay                        the overlay's object (this component)
//   GuidanceOverlay/HeightPanel/HeightText Text: heightText
//   GuidanceOverlay/Pointer/PointerText    Text: pointerText
//   GuidanceOverlay/HintPanel/HintText     Text: hintText
//   GuidanceOverlay/TrackingPanel/TrackingText Text: trackingText, the scene's hint
class GuidanceOverlay : public Common::SingletonComponent<GuidanceOverlay> {
public:
    struct Guidance {
        Engine::Vector3 Target{0.0f, 0.0f, 0.0f}; // world, the point to reach
        Engine::Vector3 Player{0.0f, 0.0f, 0.0f}; // world
        float Reach{0.0f};                        // metres
    };

    // Set in the scene.
    Engine::ObjectRef<Engine::UI::Text> heightText;
    Engine::ObjectRef<Engine::UI::Text> pointerText;
    Engine::ObjectRef<Engine::UI::Text> hintText;
    Engine::ObjectRef<Engine::UI::Text> trackingText;
    std::string heightCaption{"Phone height"};
    std::string raiseHint{"Raise the phone"};
    std::string lowerHint{"Lower the phone"};
    std::string behindText{"Behind you"};
    std::string lookUpText{"Look up"};
    std::string lookDownText{"Look down"};
    float heightShowSeconds{1.5f};
    float edgeInset{16.0f}; // reference pixels between a sign and the screen's edge

    // Builds the overlay under parent (the canvas); build it after the
    // screens, so that it is drawn over them.
    static GuidanceOverlay& Build(Engine::GameObject& parent);

    void ShowPhoneHeight(float height);
    // One frame's view of the current target; call every frame of a run.
    void ShowTargetGuidance(const Guidance& guidance);
    void HideTargetGuidance();
    void ShowTrackingLost(bool isLost);

    // What the pointer shows for a target, or none while the flag is in
    // view. Its centre and size in reference pixels of the canvas, origin
    // bottom-left.
    enum class Sign { TurnLeft, TurnRight, Behind, LookUp, LookDown };
    struct Pointer {
        Sign Kind{Sign::TurnLeft};
        std::string Text;
        Engine::Vector2 Centre{0.0f, 0.0f};
        Engine::Vector2 Size{0.0f, 0.0f};
    };
    std::optional<Pointer> PointerFor(const Guidance& guidance) const;
    // Beyond this angle from the view's direction (either side) the flag is
    // behind the player; radians.
    static constexpr float BEHIND_ANGLE = 1.92f; // 110°
    // The raise or lower hint for a target straight above or below the
    // player but out of reach; none otherwise.
    std::optional<std::string> HeightHintFor(const Guidance& guidance) const;

protected:
    void Update() override;

private:
    void SetShown(const Engine::ObjectRef<Engine::UI::Text>& label, bool isShown) const;

    float heightShownAt{-1.0f}; // game time of the last change; < 0: not shown
    std::int64_t guidanceFrame{-1};
};

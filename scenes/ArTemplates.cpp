#include "scenes/ArTemplates.h"

#include "ar/ARAvailabilityTester.h"
#include "ar/ARPlatform.h"
#include "ar/ARPlayer.h"
#include "ar/AreaCorner.h"
#include "ar/ChallengeInitializer.h"
#include "ar/ChallengeMonitor.h"
#include "ar/EditorMouseLook.h"
#include "ar/EditorPlayer.h"
#include "ar/FlagTarget.h"
#include "ar/HitCornerAssignment.h"
#include "ar/MobileAreaRaycaster.h"
#include "ar/PlayerController.h"
#include "ar/WindowsAreaRaycaster.h"
#include "engine/ShapeRenderer.h"
#include "engine/Transform.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARPoseDriver.h"
#include "engine/ar/ARPoseInput.h"
#include "engine/ar/ARRaycastManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/SimulatedARFramework.h"
#include "engine/audio/AudioClip.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/physics/Camera.h"
#include "engine/physics/PlaneCollider.h"

#include <glm/trigonometric.hpp>

#include <string>
#include <utility>

namespace ArTemplates {

namespace {

// A pose above the origin, turned towards a point on the floor straight ahead along z. From 1.4 m
// up, an aim 2 m ahead tilts the view down by about 35 degrees, and one 4 m ahead by about 19
// degrees.
Engine::Pose StartPose(float aimDistance) {
    const Engine::Vector3 position{0.0f, CAMERA_HEIGHT, 0.0f};
    const Engine::Vector3 aim{0.0f, 0.0f, aimDistance};
    return Engine::Pose{position, Engine::Transform::LookRotation(aim - position)};
}

// Size and center are in the object's own space, so one object can carry several shapes set apart
// from each other. The layers in use are -2 for the floor, -1 for the play area's surface and 0
// for the rest, which gives flat shapes lying at the same height a fixed order.
Engine::ShapeRenderer& AddShape(Engine::GameObject& object, Engine::ShapeType shape,
                                Engine::Color color, Engine::Vector3 size,
                                Engine::Vector3 center = {0.0f, 0.0f, 0.0f}, int sortingLayer = 0) {
    auto& renderer = object.AddComponent<Engine::ShapeRenderer>();
    renderer.shape = shape;
    renderer.color = color;
    renderer.size = size;
    renderer.center = center;
    renderer.sortingLayer = sortingLayer;
    return renderer;
}

// A sphere of sparks in a child named `name`, off until played.
Engine::ParticleSystem& AddEffect(Engine::GameObject& parent, std::string name, Engine::Color color,
                                  float size) {
    Engine::GameObject& object = parent.CreateChild(std::move(name));
    auto& effect = object.AddComponent<Engine::ParticleSystem>();
    AddShape(object, Engine::ShapeType::Sphere, color, {size, size, size});
    return effect;
}

constexpr Engine::Color POLE_COLOR = Engine::Color::FromBytes(235, 235, 235);
constexpr Engine::Color CONTACT_SHADOW = Engine::Color::FromBytes(0, 0, 0, 150);
constexpr float SHADOW_LIFT = 0.003f; // metres above the floor, under the play area's surface

// A soft shadow on the floor under what stands on it, in a child of its own.
void AddContactShadow(Engine::GameObject& parent, float diameter) {
    Engine::GameObject& shadow = parent.CreateChild("Shadow");
    AddShape(shadow, Engine::ShapeType::Shadow, CONTACT_SHADOW, {diameter, 0.0f, diameter},
             {0.0f, SHADOW_LIFT, 0.0f});
}

// A corner's post: a cylinder up to the reach point with a round top, so
// that seen from the height of its top it still reads as a post.
void AddPost(Engine::GameObject& object, Engine::Color color, float height) {
    constexpr float DIAMETER = 0.15f;
    AddContactShadow(object, 0.6f);
    AddShape(object, Engine::ShapeType::Cylinder, color, {DIAMETER, height, DIAMETER},
             {0.0f, height * 0.5f, 0.0f});
    AddShape(object, Engine::ShapeType::Sphere, color, {DIAMETER, DIAMETER, DIAMETER},
             {0.0f, height, 0.0f});
}

} // namespace

Engine::GameObject& BuildArRig(Engine::Scene& scene, Engine::GameObject* parent) {
    Engine::GameObject& rig = scene.CreateGameObject("AR Rig", parent);
    // First on the rig, so that it brings the AR world up to the frame
    // before any other rig component reads it.
    Engine::ARSession& session = rig.AddComponent<Engine::ARSession>();
    const Engine::Pose startPose = StartPose(CAMERA_AIM_DISTANCE);
    if (Engine::SimulatedARFramework* simulated = session.simulated()) {
        const float e = FLOOR_HALF_EXTENT;
        simulated->AddEnvironmentPlane(Engine::Pose{}, {{-e, -e}, {e, -e}, {e, e}, {-e, e}});
        if (!Engine::ARPoseInput::Get()) {
            simulated->SetCameraPose(startPose);
        }
    }

    Engine::GameObject& planes = rig.CreateChild("AR Plane Manager");
    auto& planeManager = planes.AddComponent<Engine::ARPlaneManager>();
    planeManager.SetEnabled(false); // placement switches detection on

    Engine::GameObject& arCamera = rig.CreateChild("AR Camera");
    arCamera.transform().SetPositionAndRotation(startPose.Position, startPose.Rotation);
    arCamera.AddComponent<Engine::Camera>().isMain = true;
    arCamera.AddComponent<Engine::ARPoseDriver>();
    auto& arPlayer = arCamera.AddComponent<ARPlayer>();
    auto& arRaycast = arCamera.AddComponent<Engine::ARRaycastManager>();
    auto& mobileRaycaster = arCamera.AddComponent<MobileAreaRaycaster>();
    mobileRaycaster.arRaycaster = &arRaycast;

    Engine::GameObject& editor = rig.CreateChild("Editor Player");
    const Engine::Pose editorPose = StartPose(EDITOR_AIM_DISTANCE);
    editor.transform().SetPositionAndRotation(editorPose.Position, editorPose.Rotation);
    auto& editorCamera = editor.AddComponent<Engine::Camera>();
    editorCamera.isMain = true;
    auto& editorPlayer = editor.AddComponent<EditorPlayer>();
    editorPlayer.moveSpeed = MOVE_SPEED;
    editor.AddComponent<EditorMouseLook>();
    auto& windowsRaycaster = editor.AddComponent<WindowsAreaRaycaster>();
    windowsRaycaster.camera = &editorCamera;

    Engine::GameObject& floor = rig.CreateChild("Desktop Floor");
    floor.AddComponent<Engine::PlaneCollider>();
    // Over a real device's camera image the real floor shows instead.
    if (session.simulated() != nullptr || ARPlatform::IsDesktop()) {
        AddShape(floor, Engine::ShapeType::Plane, Engine::Color::FromBytes(128, 136, 124),
                 {2.0f * FLOOR_HALF_EXTENT, 0.0f, 2.0f * FLOOR_HALF_EXTENT}, {0.0f, 0.0f, 0.0f},
                 -2);
    }

    auto& controller = rig.AddComponent<PlayerController>();
    controller.editorPlayer = &editorPlayer;
    controller.arPlayer = &arPlayer;

    auto& initializer = rig.AddComponent<ChallengeInitializer>();
    initializer.areaTemplate = BuildPlayArea;
    initializer.planeManager = &planeManager;
    initializer.minGroundDetectionTime = MIN_GROUND_DETECTION_TIME;
    initializer.windowsAreaRaycaster = &windowsRaycaster;
    initializer.mobileAreaRaycaster = &mobileRaycaster;

    rig.AddComponent<ARAvailabilityTester>();
    return rig;
}

Engine::GameObject& BuildPlayArea(Engine::Scene& scene, Engine::GameObject* parent) {
    Engine::GameObject& area = scene.CreateGameObject("Play Area", parent);
    auto& assignment = area.AddComponent<HitCornerAssignment>();
    auto& monitor = area.AddComponent<ChallengeMonitor>();
    monitor.targetTemplate = BuildFlag;

    Engine::GameObject& surface = area.CreateChild("Surface Plane");
    AddShape(surface, Engine::ShapeType::Plane, Engine::Color::FromBytes(60, 160, 255, 90),
             {10.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, -1);
    assignment.surfacePlane = &surface;
    for (int i = 0; i < static_cast<int>(HitCornerAssignment::CORNER_COUNT); ++i) {
        Engine::GameObject& cornerObject = area.CreateChild("Corner " + std::to_string(i));
        auto& corner = cornerObject.AddComponent<AreaCorner>();
        // A post up to the reach point, red until reached, then green.
        Engine::GameObject& unreached = cornerObject.CreateChild("Unreached");
        AddPost(unreached, Engine::Color::FromBytes(230, 70, 60), corner.groundOffset);
        corner.unreachedVisuals = &unreached;
        Engine::GameObject& reached = cornerObject.CreateChild("Reached");
        AddPost(reached, Engine::Color::FromBytes(70, 200, 90), corner.groundOffset);
        reached.SetActive(false);
        corner.reachedVisuals = &reached;
        assignment.corners.emplace_back(corner);
    }
    return area;
}

Engine::GameObject& BuildFlag(Engine::Scene& scene, Engine::GameObject* parent) {
    Engine::GameObject& flag = scene.CreateGameObject("Flag", parent);
    auto& target = flag.AddComponent<FlagTarget>();
    target.removalDuration = REMOVAL_DURATION;
    target.editorBonusThreshold = EDITOR_BONUS_THRESHOLD;
    target.killedSFX = {
        Engine::AudioClip::Create("FlagRemoved1", 0.3f, Engine::AudioTone{880.0f, 0.4f}),
        Engine::AudioClip::Create("FlagRemoved2", 0.3f, Engine::AudioTone{1046.5f, 0.4f}),
    };

    AddContactShadow(flag, 0.5f);
    Engine::GameObject& pole = flag.CreateChild("Pole");
    // Its model runs along local z; turned so that z points up from the foot.
    pole.transform().SetLocalRotation(glm::angleAxis(glm::radians(-90.0f), Engine::VECTOR3_RIGHT));
    // A unit length along local z from the foot; the Spawn scale stretches it.
    AddShape(pole, Engine::ShapeType::Box, POLE_COLOR, {0.04f, 0.04f, 1.0f}, {0.0f, 0.0f, 0.5f});
    target.pole = &pole;

    Engine::GameObject& top = flag.CreateChild("Flag Top");
    // Where the top stands before the first Spawn moves it.
    top.transform().SetLocalPosition(Engine::Vector3{0.0f, 1.5f, 0.0f});
    // The last half metre below the top: the pole's upper end and the cloth.
    // A hair thicker than the pole it overlaps, so that their faces never
    // fight for the same pixels (dashes along the pole).
    AddShape(top, Engine::ShapeType::Box, POLE_COLOR, {0.044f, 0.5f, 0.044f}, {0.0f, -0.25f, 0.0f});
    AddShape(top, Engine::ShapeType::Box, Engine::Color::FromBytes(255, 190, 0),
             {0.4f, 0.25f, 0.01f}, {0.2f, -0.125f, 0.0f});
    target.flagTop = &top;

    auto& removingEffect =
        AddEffect(top, "Removing Effect", Engine::Color::FromBytes(255, 255, 160, 200), 0.05f);
    removingEffect.isLooping = true;
    target.removingEffect = &removingEffect;

    auto& killedEffect =
        AddEffect(top, "Killed Effect", Engine::Color::FromBytes(255, 120, 40, 220), 0.08f);
    killedEffect.duration = KILLED_EFFECT_DURATION;
    target.killedEffect = &killedEffect;
    return flag;
}

} // namespace ArTemplates

/*
 * Builds three object trees in code: the AR rig, the play area and the flag. BuildArRig puts the
 * session, a phone player, a desktop player and the placement components under one root and links
 * them by reference. It passes BuildPlayArea on to the ChallengeInitializer, and BuildPlayArea
 * passes BuildFlag on to the ChallengeMonitor, so area and flag come into being only when those
 * components instantiate them. Both look for a certain component on the root of what they get,
 * which is why the main components sit on the roots.
 */
#include "ar/ArTemplates.h"

#include "ar/ARAvailabilityTester.h"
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

namespace ArTemplates {

namespace {

// The view is pitched down but not turned, as position and aim both have x = 0. With a height of
// 1.5 and an aim distance of 2, for example, it looks along (0, -1.5, 2). The two constants must
// not both be 0, or there is no direction to look along.
Engine::Pose StartPose() {
    const Engine::Vector3 position{0.0f, CAMERA_HEIGHT, 0.0f};
    const Engine::Vector3 aim{0.0f, 0.0f, CAMERA_AIM_DISTANCE};
    return Engine::Pose{position, Engine::Transform::LookRotation(aim - position)};
}

} // namespace

Engine::GameObject& BuildArRig(Engine::Scene& scene, Engine::GameObject* parent) {
    Engine::GameObject& rig = scene.CreateGameObject("AR Rig", parent);
    // First on the rig, so that it brings the AR world up to the frame
    // before any other rig component reads it.
    Engine::ARSession& session = rig.AddComponent<Engine::ARSession>();
    const Engine::Pose startPose = StartPose();
    // Null when the session has no simulated framework; the plane and the pose below are then left
    // out.
    if (Engine::SimulatedARFramework* simulated = session.simulated()) {
        // The corners run round the edge in order and make a square of side 2 * e about the
        // origin: an e of 5 spans -5 to 5 on both axes.
        const float e = FLOOR_HALF_EXTENT;
        simulated->AddEnvironmentPlane(Engine::Pose{}, {{-e, -e}, {e, -e}, {e, e}, {-e, e}});
        // An existing pose input keeps control of the simulated camera; the start pose is set only
        // when there is none.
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
    editor.transform().SetPositionAndRotation(startPose.Position, startPose.Rotation);
    auto& editorCamera = editor.AddComponent<Engine::Camera>();
    // Both cameras are marked as main and share the start pose. ChallengeInitializer::Awake
    // destroys the object of the raycaster its platform does not use, and the camera and player on
    // that object go with it.
    editorCamera.isMain = true;
    auto& editorPlayer = editor.AddComponent<EditorPlayer>();
    editorPlayer.moveSpeed = MOVE_SPEED;
    editor.AddComponent<EditorMouseLook>();
    auto& windowsRaycaster = editor.AddComponent<WindowsAreaRaycaster>();
    // ChallengeInitializer also reads this camera to move the area into view; without it the area
    // stays at the hit.
    windowsRaycaster.camera = &editorCamera;

    Engine::GameObject& floor = rig.CreateChild("Desktop Floor");
    floor.AddComponent<Engine::PlaneCollider>();

    auto& controller = rig.AddComponent<PlayerController>();
    controller.editorPlayer = &editorPlayer;
    controller.arPlayer = &arPlayer;

    auto& initializer = rig.AddComponent<ChallengeInitializer>();
    // The function itself is stored, not an area: it first runs at the first ground hit.
    initializer.areaTemplate = BuildPlayArea;
    initializer.planeManager = &planeManager;
    initializer.minGroundDetectionTime = MIN_GROUND_DETECTION_TIME;
    initializer.windowsAreaRaycaster = &windowsRaycaster;
    initializer.mobileAreaRaycaster = &mobileRaycaster;

    rig.AddComponent<ARAvailabilityTester>();
    return rig;
}

// HitCornerAssignment has to be on the root, as the ChallengeInitializer destroys an area without
// one. The monitor shares that object because it converts target positions with its own transform.
Engine::GameObject& BuildPlayArea(Engine::Scene& scene, Engine::GameObject* parent) {
    Engine::GameObject& area = scene.CreateGameObject("Play Area", parent);
    auto& assignment = area.AddComponent<HitCornerAssignment>();
    auto& monitor = area.AddComponent<ChallengeMonitor>();
    monitor.targetTemplate = BuildFlag;

    assignment.surfacePlane = &area.CreateChild("Surface Plane");
    // Corners are appended in index order, so corners[i] is the child named "Corner i".
    for (int i = 0; i < static_cast<int>(HitCornerAssignment::CORNER_COUNT); ++i) {
        Engine::GameObject& cornerObject = area.CreateChild("Corner " + std::to_string(i));
        auto& corner = cornerObject.AddComponent<AreaCorner>();
        corner.unreachedVisuals = &cornerObject.CreateChild("Unreached");
        Engine::GameObject& reached = cornerObject.CreateChild("Reached");
        // A new corner thus starts out as Show(false) would leave it.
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
    target.killedSFX = {
        Engine::AudioClip::Create("FlagRemoved1", 0.3f, Engine::AudioTone{880.0f, 0.4f}),
        Engine::AudioClip::Create("FlagRemoved2", 0.3f, Engine::AudioTone{1046.5f, 0.4f}),
    };

    Engine::GameObject& pole = flag.CreateChild("Pole");
    // Its model runs along local z; turned so that z points up from the foot.
    pole.transform().SetLocalRotation(glm::angleAxis(glm::radians(-90.0f), Engine::VECTOR3_RIGHT));
    target.pole = &pole;

    Engine::GameObject& top = flag.CreateChild("Flag Top");
    // Where the top stands before the first Spawn moves it.
    top.transform().SetLocalPosition(Engine::Vector3{0.0f, 1.5f, 0.0f});
    target.flagTop = &top;

    // Both effects hang below the flag top, so they follow it wherever Spawn moves it.
    Engine::GameObject& removing = top.CreateChild("Removing Effect");
    auto& removingEffect = removing.AddComponent<Engine::ParticleSystem>();
    // Looping, since a removal has no fixed length: it can be broken off by the player leaving and
    // begun again.
    removingEffect.isLooping = true;
    target.removingEffect = &removingEffect;

    Engine::GameObject& killed = top.CreateChild("Killed Effect");
    auto& killedEffect = killed.AddComponent<Engine::ParticleSystem>();
    killedEffect.duration = KILLED_EFFECT_DURATION;
    target.killedEffect = &killedEffect;
    return flag;
}

} // namespace ArTemplates

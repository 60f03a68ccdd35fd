#pragma once

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Scene.h"

// The templates of the AR part, with their designer values: the AR rig, the
// play area and the flag. Each has the shape of an Engine::Template
// (Scene::Instantiate) and returns the top object of its copy. The rig holds
// both pose sources and both raycasters; the components pick those of
// ARPlatform::Current() when the copy is created and remove the others, so
// set the platform before instantiating. Main loop only.
//
// Rig: "AR Rig" (ARSession, PlayerController, ChallengeInitializer,
// ARAvailabilityTester) with "AR Plane Manager", "AR Camera" (Camera,
// ARPoseDriver, ARPlayer, ARRaycastManager, MobileAreaRaycaster), "Editor
// Player" (Camera, EditorPlayer, EditorMouseLook, WindowsAreaRaycaster) and
// "Desktop Floor" (an endless PlaneCollider at height 0, drawn unless a real
// device's camera image shows the floor). Its simulated AR
// world has a floor plane at height 0, FLOOR_HALF_EXTENT around the origin,
// that plane detection finds on the first frame it runs. Both cameras start
// at CAMERA_HEIGHT, the AR camera looking at the floor CAMERA_AIM_DISTANCE
// ahead unless a scripted AR pose (ARPoseInput) is already set, the editor
// player EDITOR_AIM_DISTANCE ahead: low enough that the horizon, and so an
// area of any depth, can be in its view.
//
// Play area: "Play Area" (HitCornerAssignment, ChallengeMonitor) with
// "Surface Plane" (a 10 × 10 model at scale 1) and "Corner 0" … "Corner 3"
// in corner order, each with "Unreached" and "Reached" visuals.
//
// Flag: "Flag" (FlagTarget) with "Pole" (its length along its local z, which
// points up) and "Flag Top" carrying "Removing Effect" and "Killed Effect".
namespace ArTemplates {

inline constexpr float CAMERA_HEIGHT = 1.4f;       // metres above the floor
inline constexpr float CAMERA_AIM_DISTANCE = 2.0f; // metres ahead, on the floor
inline constexpr float EDITOR_AIM_DISTANCE = 4.0f; // metres ahead, on the floor
inline constexpr float FLOOR_HALF_EXTENT = 50.0f;  // metres
inline constexpr float MOVE_SPEED = 1.5f;          // metres per second
inline constexpr float REMOVAL_DURATION = 1.5f;    // seconds
// The desktop reach is the phone's 0.35 m and this: 0.5 m in all.
inline constexpr float EDITOR_BONUS_THRESHOLD = 0.15f;   // metres
inline constexpr float MIN_GROUND_DETECTION_TIME = 3.0f; // seconds
inline constexpr float KILLED_EFFECT_DURATION = 1.0f;    // seconds

Engine::GameObject& BuildArRig(Engine::Scene& scene, Engine::GameObject* parent);
Engine::GameObject& BuildPlayArea(Engine::Scene& scene, Engine::GameObject* parent);
Engine::GameObject& BuildFlag(Engine::Scene& scene, Engine::GameObject* parent);

} // namespace ArTemplates

/*
 * Builds the small fixed scene that the window tests draw, click and change. Build has to run
 * first, as the callback given to the runner: it fills the pointers through which tests later
 * change the label, add to the canvas or ask for rectangles. Clicks travel back through the
 * button's callback into a counter, which tests read after running frames.
 */
#pragma once

#include "engine/Scene.h"
#include "engine/ShapeRenderer.h"
#include "engine/Transform.h"
#include "engine/physics/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace DesktopTests {

// A label at the top, a blue button at the bottom, and a red box on a green
// floor in front of the camera. Rectangles in reference pixels (1080 x 1920).
struct TinyScene {
    static constexpr Engine::Color BUTTON_COLOR{0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr Engine::Color LABEL_COLOR{1.0f, 1.0f, 0.0f, 1.0f};

    // These point at objects made in the scene passed to Build, so they are null before it and
    // must not be used once that scene is gone.
    Engine::UI::Text* label{nullptr};
    Engine::UI::Button* button{nullptr};
    Engine::GameObject* canvas{nullptr};
    int clicks{0};

    void Build(Engine::Scene& scene) {
        using namespace Engine;
        GameObject& cameraObject = scene.CreateGameObject("Camera");
        cameraObject.transform().SetPosition({0.0f, 1.6f, -3.0f});
        // Aimed at the very point where the box is placed below, which puts the box in the middle
        // of the view, where the screenshot test reads its pixel.
        cameraObject.transform().LookAt({0.0f, 0.5f, 0.0f});
        cameraObject.AddComponent<Camera>().isMain = true;

        GameObject& floor = scene.CreateGameObject("Floor");
        auto& floorShape = floor.AddComponent<ShapeRenderer>();
        floorShape.shape = ShapeType::Plane;
        floorShape.size = {20.0f, 0.0f, 20.0f};
        floorShape.color = Color{0.2f, 0.6f, 0.2f, 1.0f};
        floorShape.sortingLayer = -1;

        GameObject& box = scene.CreateGameObject("Box");
        box.transform().SetPosition({0.0f, 0.5f, 0.0f});
        box.AddComponent<ShapeRenderer>().color = Color{1.0f, 0.0f, 0.0f, 1.0f};

        canvas = &scene.CreateGameObject("Canvas");
        canvas->AddComponent<UI::Canvas>();

        GameObject& labelObject = canvas->CreateChild("Label");
        // Hangs from the middle of the top edge; y points up, so -200 moves it down. In a 270 x
        // 480 window, a quarter of the reference size, the label is 250 x 50 pixels.
        labelObject.AddComponent<UI::RectTransform>().Place({0.5f, 1.0f}, {0.0f, -200.0f},
                                                            {1000.0f, 200.0f});
        label = &labelObject.AddComponent<UI::Text>();
        label->FontSize = 120.0f;
        label->TextColor = LABEL_COLOR;
        label->Alignment = UI::TextAnchor::MiddleCenter;
        label->SetText("<b>MMMM</b>");

        GameObject& buttonObject = canvas->CreateChild("Button");
        buttonObject.AddComponent<UI::RectTransform>().Place({0.5f, 0.0f}, {0.0f, 200.0f},
                                                             {800.0f, 200.0f});
        buttonObject.AddComponent<UI::Panel>().BackgroundColor = BUTTON_COLOR;
        button = &buttonObject.AddComponent<UI::Button>();
        // The callback holds this object's address, so it must not be moved or destroyed while the
        // button can still be clicked.
        button->onClick.Add([this] { ++clicks; });
        GameObject& caption = buttonObject.CreateChild("Label");
        // The caption spans the whole button with white letters in its middle, so a test that
        // wants the plain blue has to read near a corner.
        caption.AddComponent<UI::RectTransform>().Stretch();
        auto& captionText = caption.AddComponent<UI::Text>();
        captionText.SetText("Go");
        captionText.Alignment = UI::TextAnchor::MiddleCenter;
        captionText.TextColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    }

    // Needs Build to have run, since the pointer is followed unchecked. The result has y pointing
    // up, while image rows count from the top: in a 480 pixel high picture, y = 10 is row 469.
    Engine::Rect ButtonRect() const {
        return button->GetComponent<Engine::UI::RectTransform>()->ScreenRect();
    }
    Engine::Rect LabelRect() const {
        return label->GetComponent<Engine::UI::RectTransform>()->ScreenRect();
    }
};

} // namespace DesktopTests

#include "screens/ScreenBuilder.h"

#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "screens/ConnectionScreen.h"
#include "screens/CreateGroupScreen.h"
#include "screens/GameInfoScreen.h"
#include "screens/HomeScreen.h"
#include "screens/JoinGroupScreen.h"
#include "screens/ScreenBuildHelpers.h"
#include "screens/SettingsScreen.h"
#include "screens/WarningOverlay.h"

#include <utility>

namespace {

using Engine::GameObject;
using Engine::Vector2;
using Engine::UI::Button;
using Engine::UI::InputField;
using Engine::UI::Text;
using namespace ScreenBuildHelpers;

} // namespace

GameObject& ScreenBuilder::CreatePanel(GameObject& parent, std::string name) {
    GameObject& panel = parent.CreateChild(std::move(name));
    panel.AddComponent<Engine::UI::RectTransform>().Stretch();
    panel.AddComponent<Engine::UI::Panel>().BackgroundColor = ScreenBuildHelpers::PANEL_COLOR;
    return panel;
}

Text& ScreenBuilder::CreateText(GameObject& parent, std::string name, Vector2 anchor,
                                Vector2 offset, Vector2 size) {
    GameObject& object = CreateContainer(parent, std::move(name), anchor, offset, size);
    Text& text = object.AddComponent<Text>();
    text.Alignment = Engine::UI::TextAnchor::MiddleCenter;
    return text;
}

InputField& ScreenBuilder::CreateInputField(GameObject& parent, std::string name, Vector2 anchor,
                                            Vector2 offset, Vector2 size, std::string placeholder) {
    GameObject& object = CreateContainer(parent, std::move(name), anchor, offset, size);
    InputField& field = object.AddComponent<InputField>();
    field.Placeholder = std::move(placeholder);
    return field;
}

Button& ScreenBuilder::CreateButton(GameObject& parent, std::string name, Vector2 anchor,
                                    Vector2 offset, Vector2 size, std::string caption) {
    GameObject& object = CreateContainer(parent, std::move(name), anchor, offset, size);
    Button& button = object.AddComponent<Button>();
    AddClickSound(object);
    GameObject& label = object.CreateChild("Label");
    label.AddComponent<Engine::UI::RectTransform>().Stretch();
    Text& text = label.AddComponent<Text>();
    text.Alignment = Engine::UI::TextAnchor::MiddleCenter;
    text.SetText(std::move(caption));
    return button;
}

SettingsScreen& ScreenBuilder::BuildSettingsScreen(GameObject& parent) {
    return BuildScreen<SettingsScreen>(parent, [](GameObject& panel, SettingsScreen& screen) {
        InputField& name =
            CreateInputField(panel, "NameInput", At(0.6F), NO_OFFSET, FIELD_SIZE, "User name");
        Button& confirm =
            CreateButton(panel, "ConfirmButton", At(0.45F), NO_OFFSET, BUTTON_SIZE, "Connect");
        screen.usernameField = name;
        screen.confirmButton = confirm;
        screen.connectionInfoText =
            CreateText(panel, "ConnectionInfoText", At(0.33F), NO_OFFSET, LABEL_SIZE);
        screen.errorText = CreateText(panel, "ErrorText", At(0.25F), NO_OFFSET, LABEL_SIZE);
        // The name field is listened to by the screen itself once it starts.
        Bind(confirm, screen, &SettingsScreen::Button_Confirm);
    });
}

ConnectionScreen& ScreenBuilder::BuildConnectionScreen(GameObject& parent) {
    return BuildScreen<ConnectionScreen>(parent, [](GameObject& panel, ConnectionScreen& screen) {
        screen.usernameField =
            CreateInputField(panel, "NameInput", At(0.6F), NO_OFFSET, FIELD_SIZE, "User name");
        Button& connect =
            CreateButton(panel, "ConnectButton", At(0.45F), NO_OFFSET, BUTTON_SIZE, "Connect");
        Bind(connect, screen, &ConnectionScreen::ButtonConnectToServer);
    });
}

HomeScreen& ScreenBuilder::BuildHomeScreen(GameObject& parent) {
    return BuildScreen<HomeScreen>(parent, [](GameObject& panel, HomeScreen& screen) {
        screen.nameText = CreateText(panel, "NameText", At(0.85F), NO_OFFSET, LABEL_SIZE);
        screen.challengeInfoText =
            CreateText(panel, "ChallengeInfoText", At(0.6F), NO_OFFSET, INFO_SIZE);
        Bind(
            CreateButton(panel, "JoinGroupButton", At(0.35F), NO_OFFSET, BUTTON_SIZE, "Join group"),
            screen, &HomeScreen::Button_JoinGroup);
        Bind(CreateButton(panel, "CreateGroupButton", At(0.25F), NO_OFFSET, BUTTON_SIZE,
                          "Create group"),
             screen, &HomeScreen::Button_CreateGroup);
    });
}

CreateGroupScreen& ScreenBuilder::BuildCreateGroupScreen(GameObject& parent) {
    return BuildScreen<CreateGroupScreen>(parent, [](GameObject& panel, CreateGroupScreen& screen) {
        InputField& name = CreateInputField(panel, "GroupNameInput", At(0.65F), NO_OFFSET,
                                            FIELD_SIZE, "Group name");
        GameObject& dropdown =
            CreateContainer(panel, "EventDropdown", At(0.52F), NO_OFFSET, FIELD_SIZE);
        screen.textField = name;
        screen.eventDropDown = dropdown.AddComponent<Engine::UI::Dropdown>();
        BindChanged(name, screen, &CreateGroupScreen::Input_Changed);
        Bind(CreateButton(panel, "CreateButton", At(0.38F), NO_OFFSET, BUTTON_SIZE, "Create"),
             screen, &CreateGroupScreen::Button_Create);
        Bind(CreateButton(panel, "HomeButton", At(0.1F), NO_OFFSET, SMALL_BUTTON_SIZE, "Home"),
             screen, &CreateGroupScreen::Button_Home);
    });
}

JoinGroupScreen& ScreenBuilder::BuildJoinGroupScreen(GameObject& parent) {
    return BuildScreen<JoinGroupScreen>(parent, [](GameObject& panel, JoinGroupScreen& screen) {
        InputField& key =
            CreateInputField(panel, "GroupKeyInput", At(0.6F), NO_OFFSET, FIELD_SIZE, "Group key");
        screen.textField = key;
        BindChanged(key, screen, &JoinGroupScreen::Input_Changed);
        Bind(CreateButton(panel, "JoinButton", At(0.45F), NO_OFFSET, BUTTON_SIZE, "Join"), screen,
             &JoinGroupScreen::Button_Join);
        Bind(CreateButton(panel, "HomeButton", At(0.1F), NO_OFFSET, SMALL_BUTTON_SIZE, "Home"),
             screen, &JoinGroupScreen::Button_Home);
    });
}

GameInfoScreen& ScreenBuilder::BuildGameInfoScreen(GameObject& parent) {
    return BuildScreen<GameInfoScreen>(parent, [](GameObject& panel, GameInfoScreen& screen) {
        CreateText(panel, "InfoText", At(0.6F), NO_OFFSET, INFO_SIZE);
        Bind(CreateButton(panel, "ContinueButton", At(0.25F), NO_OFFSET, BUTTON_SIZE, "Continue"),
             screen, &GameInfoScreen::Button_Continue);
    });
}

WarningOverlay& ScreenBuilder::BuildWarningOverlay(GameObject& parent) {
    WarningOverlay* overlay = nullptr;
    parent.scene().Instantiate(
        [&](Engine::Scene& /*scene*/, GameObject* under) -> GameObject& {
            GameObject& object = under->CreateChild("WarningOverlay");
            object.AddComponent<Engine::UI::RectTransform>().Stretch();
            Text& text = CreateText(object, "WarningText", At(0.9F), NO_OFFSET, LABEL_SIZE);
            text.TextColor = Engine::Color::FromBytes(200, 30, 30);
            overlay = &object.AddComponent<WarningOverlay>();
            overlay->warningText = text;
            return object;
        },
        &parent);
    return *overlay;
}

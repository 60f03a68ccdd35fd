/*
 * Lays out the lobby screens and the warning overlay as widget trees under a given parent. The
 * Create functions make a child object, add its component and style it. The Build functions hand a
 * lambda to BuildScreen or BuildOverlay, which makes the root object with its component and then
 * runs the lambda to add the children, link them to the component's fields and bind the handlers.
 * Links belong inside that lambda, because the component awakes once the template is complete.
 * Heights are fractions of the parent, with 1 at the top.
 */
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
    auto& rect = panel.AddComponent<Engine::UI::RectTransform>();
    rect.Stretch();
    rect.isReferenceColumn = true;
    panel.AddComponent<Engine::UI::Panel>().BackgroundColor = ScreenBuildHelpers::PANEL_COLOR;
    return panel;
}

Text& ScreenBuilder::CreateText(GameObject& parent, std::string name, Vector2 anchor,
                                Vector2 offset, Vector2 size) {
    GameObject& object = CreateContainer(parent, std::move(name), anchor, offset, size);
    Text& text = object.AddComponent<Text>();
    // Body is only the starting look; a caller can restyle the text through the returned
    // reference.
    Theme::Style(text, Theme::TextRole::Body);
    return text;
}

InputField& ScreenBuilder::CreateInputField(GameObject& parent, std::string name, Vector2 anchor,
                                            Vector2 offset, Vector2 size) {
    GameObject& object = CreateContainer(parent, std::move(name), anchor, offset, size);
    InputField& field = object.AddComponent<InputField>();
    Theme::Style(field);
    return field;
}

Button& ScreenBuilder::CreateButton(GameObject& parent, std::string name, Vector2 anchor,
                                    Vector2 offset, Vector2 size, Theme::ButtonKind kind) {
    GameObject& object = CreateContainer(parent, std::move(name), anchor, offset, size);
    Button& button = object.AddComponent<Button>();
    // The sound goes to the object that carries the Button, so this follows AddComponent.
    AddClickSound(object);
    // The text sits on a child stretched over the button, so it follows whatever size the caller
    // passes. Theme::Style comes last, when the button and its Label are both in place.
    GameObject& label = object.CreateChild("Label");
    label.AddComponent<Engine::UI::RectTransform>().Stretch();
    Text& text = label.AddComponent<Text>();
    text.Overflow = Engine::UI::TextOverflow::Ellipsis;
    Theme::Style(button, kind);
    return button;
}

namespace {

constexpr Theme::ButtonKind PRIMARY = Theme::ButtonKind::Primary;
constexpr Theme::ButtonKind SECONDARY = Theme::ButtonKind::Secondary;

// The screen's title near the top.
Text& CreateTitle(GameObject& panel) {
    // Shared by the create, join and info screens. The settings and home screens place their own
    // titles at other heights.
    Text& title = CreateStyledText(panel, "TitleText", At(0.9F), TITLE_SIZE, Theme::TextRole::Title,
                                   Theme::PRIMARY);
    title.Overflow = Engine::UI::TextOverflow::Ellipsis;
    return title;
}

// A field with its caption just above it, the caption named "<name>Caption".
InputField& CreateCaptionedField(GameObject& panel, const std::string& name, float heightFraction) {
    // Distance from the field's centre to the caption's centre: half of each height plus a gap of
    // 8 pixels. The 48 has to match the height in CAPTION_SIZE. A field 112 high, for example,
    // gives (112 + 48) / 2 + 8 = 88 pixels, which the division by the reference height below turns
    // into about 0.046 of the panel.
    constexpr float CAPTION_RISE = (Theme::FIELD_HEIGHT + 48.0F) * 0.5F + 8.0F;
    CreateCaption(panel, name + "Caption",
                  At(heightFraction + CAPTION_RISE / Engine::UI::RectTransform::REFERENCE_HEIGHT),
                  {});
    // Only the input is returned. The name "GroupKey" yields GroupKeyCaption and GroupKeyInput, so
    // changing the prefix changes both paths.
    return ScreenBuilder::CreateInputField(panel, name + "Input", At(heightFraction), NO_OFFSET,
                                           FIELD_SIZE);
}

// The Home button of a lobby screen, at the bottom.
Button& CreateHomeButton(GameObject& panel) {
    // On the reference screen the centre lies 134 pixels above the bottom edge, which leaves 78
    // pixels under a button 112 high.
    return ScreenBuilder::CreateButton(panel, "HomeButton", At(0.07F), NO_OFFSET, SMALL_BUTTON_SIZE,
                                       SECONDARY);
}

} // namespace

SettingsScreen& ScreenBuilder::BuildSettingsScreen(GameObject& parent) {
    return BuildScreen<SettingsScreen>(parent, [](GameObject& panel, SettingsScreen& screen) {
        // Title and subtitle are not linked to the screen, so they are reached by path alone.
        CreateStyledText(panel, "TitleText", At(0.78F), TITLE_SIZE, Theme::TextRole::Title,
                         Theme::PRIMARY);
        CreateStyledText(panel, "SubtitleText", At(0.73F), LABEL_SIZE, Theme::TextRole::Body,
                         Theme::MUTED);
        InputField& name = CreateCaptionedField(panel, "Name", 0.58F);
        Button& confirm =
            CreateButton(panel, "ConfirmButton", At(0.47F), NO_OFFSET, BUTTON_SIZE, PRIMARY);
        screen.usernameField = name;
        screen.confirmButton = confirm;
        screen.connectionInfoText =
            CreateStyledText(panel, "ConnectionInfoText", At(0.38F), LABEL_SIZE,
                             Theme::TextRole::Body, Theme::MUTED);
        screen.errorText = CreateStyledText(panel, "ErrorText", At(0.32F), LABEL_SIZE,
                                            Theme::TextRole::Body, Theme::DANGER);
        // The name field is listened to by the screen itself once it starts.
        Bind(confirm, screen, &SettingsScreen::Button_Confirm);
    });
}

ConnectionScreen& ScreenBuilder::BuildConnectionScreen(GameObject& parent) {
    return BuildScreen<ConnectionScreen>(parent, [](GameObject& panel, ConnectionScreen& screen) {
        screen.usernameField = CreateCaptionedField(panel, "Name", 0.58F);
        Button& connect =
            CreateButton(panel, "ConnectButton", At(0.47F), NO_OFFSET, BUTTON_SIZE, PRIMARY);
        // The button is bound but not linked: the screen gets the click and holds no reference to
        // the widget through this builder.
        Bind(connect, screen, &ConnectionScreen::ButtonConnectToServer);
    });
}

HomeScreen& ScreenBuilder::BuildHomeScreen(GameObject& parent) {
    return BuildScreen<HomeScreen>(parent, [](GameObject& panel, HomeScreen& screen) {
        Text& name = CreateStyledText(panel, "NameText", At(0.95F), LABEL_SIZE,
                                      Theme::TextRole::Body, Theme::MUTED);
        name.Overflow = Engine::UI::TextOverflow::Ellipsis;
        screen.nameText = name;
        CreateStyledText(panel, "TitleText", At(0.88F), TITLE_SIZE, Theme::TextRole::Title,
                         Theme::TEXT);
        // Made before ChallengeInfoText, so that it is drawn behind it. The text is a child of the
        // panel, not of the card, so the two must be moved together: the card reaches down to 1152
        // - 320 = 832 pixels above the bottom and the text to about 834, which leaves hardly any
        // room to lower the text.
        GameObject& card = CreateCard(panel, "EventCard", At(0.6F), CARD_SIZE);
        // The anchor is a fraction of the card here, so 0.9 lies 64 pixels below the card's top
        // edge. Captions start out left-aligned, hence the override.
        CreateCaption(card, "CaptionText", {0.5F, 0.9F}, {}).Alignment =
            Engine::UI::TextAnchor::MiddleCenter;
        screen.challengeInfoText =
            CreateStyledText(panel, "ChallengeInfoText", At(0.58F), INFO_SIZE,
                             Theme::TextRole::Heading, Theme::TEXT);
        // Set after CreateStyledText, so that it has the last word over the font style of the
        // Heading role. Get() needs no null test, as the link was made just above.
        screen.challengeInfoText.Get()->Style = Engine::UI::FontStyle::Normal;
        Bind(CreateButton(panel, "CreateGroupButton", At(0.3F), NO_OFFSET, BUTTON_SIZE, PRIMARY),
             screen, &HomeScreen::Button_CreateGroup);
        Bind(CreateButton(panel, "JoinGroupButton", At(0.21F), NO_OFFSET, BUTTON_SIZE, SECONDARY),
             screen, &HomeScreen::Button_JoinGroup);
    });
}

CreateGroupScreen& ScreenBuilder::BuildCreateGroupScreen(GameObject& parent) {
    return BuildScreen<CreateGroupScreen>(parent, [](GameObject& panel, CreateGroupScreen& screen) {
        CreateTitle(panel);
        InputField& name = CreateCaptionedField(panel, "GroupName", 0.72F);
        // Placed by hand, because CreateCaptionedField makes input fields only: 0.045 of 1920 puts
        // it 86 pixels above the dropdown's centre. Move both together.
        CreateCaption(panel, "EventCaption", At(0.645F), {});
        GameObject& dropdown =
            CreateContainer(panel, "EventDropdown", At(0.6F), NO_OFFSET, FIELD_SIZE);
        screen.textField = name;
        // Same steps as in CreateInputField: container, component, style, and then the link.
        auto& events = dropdown.AddComponent<Engine::UI::Dropdown>();
        Theme::Style(events);
        screen.eventDropDown = events;
        BindChanged(name, screen, &CreateGroupScreen::Input_Changed);
        Bind(CreateButton(panel, "CreateButton", At(0.47F), NO_OFFSET, BUTTON_SIZE, PRIMARY),
             screen, &CreateGroupScreen::Button_Create);
        Bind(CreateHomeButton(panel), screen, &CreateGroupScreen::Button_Home);
    });
}

JoinGroupScreen& ScreenBuilder::BuildJoinGroupScreen(GameObject& parent) {
    return BuildScreen<JoinGroupScreen>(parent, [](GameObject& panel, JoinGroupScreen& screen) {
        CreateTitle(panel);
        InputField& key = CreateCaptionedField(panel, "GroupKey", 0.6F);
        screen.textField = key;
        // Runs the handler on each edit, while the join button below acts on the click.
        BindChanged(key, screen, &JoinGroupScreen::Input_Changed);
        Bind(CreateButton(panel, "JoinButton", At(0.47F), NO_OFFSET, BUTTON_SIZE, PRIMARY), screen,
             &JoinGroupScreen::Button_Join);
        Bind(CreateHomeButton(panel), screen, &JoinGroupScreen::Button_Home);
    });
}

GameInfoScreen& ScreenBuilder::BuildGameInfoScreen(GameObject& parent) {
    return BuildScreen<GameInfoScreen>(parent, [](GameObject& panel, GameInfoScreen& screen) {
        CreateTitle(panel);
        // Card and text share their centre, so the heights of 640 and 560 leave a margin of 40
        // pixels above and below the text. The card has to come first to lie behind it.
        CreateCard(panel, "InfoCard", At(0.58F), CARD_SIZE);
        CreateText(panel, "InfoText", At(0.58F), NO_OFFSET, INFO_SIZE);
        Bind(CreateButton(panel, "ContinueButton", At(0.2F), NO_OFFSET, BUTTON_SIZE, PRIMARY),
             screen, &GameInfoScreen::Button_Continue);
    });
}

WarningOverlay& ScreenBuilder::BuildWarningOverlay(GameObject& parent) {
    // BuildOverlay adds no Panel, so the screen underneath stays visible around the text.
    return BuildOverlay<WarningOverlay>(parent, [](GameObject& object, WarningOverlay& overlay) {
        // Under the main action of the lobby screens, where the eye is.
        Text& text = CreateStyledText(object, "WarningText", At(0.385F), LABEL_SIZE,
                                      Theme::TextRole::Body, Theme::DANGER);
        // Applied after the Body role's styling, so that it is not overwritten.
        text.Style = Engine::UI::FontStyle::Bold;
        overlay.warningText = text;
    });
}

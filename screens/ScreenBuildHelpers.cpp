/*
 * Creates the basic pieces the screen builders share: placed containers, cards, styled texts and
 * the button click sound. Cards build on CreateContainer and captions on CreateStyledText, so a
 * change to either reaches the widgets made from it.
 */
#include "screens/ScreenBuildHelpers.h"

#include "common/ButtonAudio.h"
#include "engine/ui/RectTransform.h"

#include <utility>

namespace ScreenBuildHelpers {

// The clip is created on the first call and kept for the rest of the program, so buttons share one
// clip.
std::shared_ptr<const Engine::AudioClip> ButtonClickSound() {
    static const std::shared_ptr<const Engine::AudioClip> CLICK =
        Engine::AudioClip::Create(BUTTON_CLICK_SOUND, 0.05F, Engine::AudioTone{1318.5F, 0.3F});
    return CLICK;
}

void AddClickSound(Engine::GameObject& object) {
    // Adds a new component on each call, so call it once per button.
    auto& sound = object.AddComponent<Common::ButtonAudio>();
    sound.audioClip = ButtonClickSound();
    sound.volumeScale = BUTTON_CLICK_VOLUME;
}

Engine::GameObject& CreateContainer(Engine::GameObject& parent, std::string name,
                                    Engine::Vector2 anchor, Engine::Vector2 offset,
                                    Engine::Vector2 size) {
    Engine::GameObject& object = parent.CreateChild(std::move(name));
    auto& rect = object.AddComponent<Engine::UI::RectTransform>();
    // The pivot is set after Place and decides which point of the widget lands on the anchor.
    rect.Place(anchor, offset, size);
    // Layouts name where a widget's centre goes.
    rect.Pivot = {CENTRE, CENTRE};
    return object;
}

Engine::GameObject& CreateCard(Engine::GameObject& parent, std::string name, Engine::Vector2 anchor,
                               Engine::Vector2 size) {
    Engine::GameObject& card = CreateContainer(parent, std::move(name), anchor, NO_OFFSET, size);
    Theme::AddCard(card);
    return card;
}

Engine::UI::Text& CreateStyledText(Engine::GameObject& parent, std::string name,
                                   Engine::Vector2 anchor, Engine::Vector2 size,
                                   Theme::TextRole role, Engine::Color color) {
    Engine::UI::Text& text =
        ScreenBuilder::CreateText(parent, std::move(name), anchor, NO_OFFSET, size);
    // The style goes on after the text exists; callers that want another size or alignment set it
    // on the returned text.
    Theme::Style(text, role, color);
    return text;
}

Engine::UI::Text& CreateCaption(Engine::GameObject& parent, std::string name,
                                Engine::Vector2 anchor, std::string caption) {
    Engine::UI::Text& text = CreateStyledText(parent, std::move(name), anchor, CAPTION_SIZE,
                                              Theme::TextRole::Caption, Theme::MUTED);
    // Follows the role's style so that the left alignment stays. An empty caption is allowed and
    // leaves the label blank.
    text.Alignment = Engine::UI::TextAnchor::MiddleLeft;
    text.SetText(std::move(caption));
    return text;
}

} // namespace ScreenBuildHelpers

#include "screens/JoinGroupScreen.h"

#include "group/Persistence.h"
#include "screens/InvokeCallback.h"
#include "support/Utf8.h"

#include <utf8proc.h>

#include <string_view>
#include <utility>

namespace {

// utf8proc maps the sharp s to the capital sharp s, which the simple Unicode
// mapping does not: the letter has no single upper-case form and stays.
constexpr char32_t SHARP_S = 0xDF;

char32_t UpperCase(char32_t codePoint) {
    if (codePoint == SHARP_S) {
        return codePoint;
    }
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(codePoint)));
}

} // namespace

void JoinGroupScreen::Activate(std::function<void(const std::string&)> onConfirmButtonPressed,
                               std::function<void()> onHomeButtonPressed) {
    onJoinButtonCallback = std::move(onConfirmButtonPressed);
    onHomeButtonCallback = std::move(onHomeButtonPressed);
    if (Engine::UI::InputField* field = textField.Get()) {
        field->SetInteractable(true);
        field->SetText(Persistence::GroupKey());
    }
    GameScreen::Activate();
}

void JoinGroupScreen::ReactivateWithWarning(WarningOverlay::Warning warning,
                                            const std::optional<std::string>& reason) {
    WarningOverlay::Instance().ShowWarning(warning, reason);
    if (Engine::UI::InputField* field = textField.Get()) {
        field->SetInteractable(true);
    }
}

void JoinGroupScreen::Button_Join() {
    std::string key;
    if (Engine::UI::InputField* field = textField.Get()) {
        field->SetInteractable(false);
        key = ToUpper(field->text());
    }
    Persistence::SetGroupKey(key);
    InvokeCallback(onJoinButtonCallback, key);
}

void JoinGroupScreen::Button_Home() {
    InvokeCallback(onHomeButtonCallback);
}

void JoinGroupScreen::Input_Changed() {
    WarningOverlay::Instance().Hide();
}

std::string JoinGroupScreen::ToUpper(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    std::string_view rest = text;
    while (!rest.empty()) {
        const Support::Utf8::DecodedCharacter decoded = Support::Utf8::DecodeFirst(rest);
        if (decoded.IsValid) {
            Support::Utf8::AppendCodePoint(result, UpperCase(decoded.CodePoint));
        } else {
            result.append(rest.substr(0, decoded.Length));
        }
        rest.remove_prefix(decoded.Length);
    }
    return result;
}

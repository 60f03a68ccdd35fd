#pragma once

#include "engine/ui/Selectable.h"
#include "support/HandlerList.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Engine::UI {

enum class InputContentType {
    Standard,
    Password, // drawn masked; the field keeps the real text
};

// A one-line text input. Texts are UTF-8; the character limit counts
// characters (code points), not bytes.
class InputField : public Selectable {
public:
    static constexpr char MASK_CHARACTER = '*';

    std::string Placeholder; // drawn while the text is empty
    InputContentType ContentType{InputContentType::Standard};
    std::size_t CharacterLimit{0}; // 0: no limit
    // UTF-8 bytes, cut before a character that would pass it; 0: no limit.
    // For texts that the server takes up to a size in bytes.
    std::size_t ByteLimit{0};

    // Raised with the new text whenever the text changes through typing or
    // SetText.
    Support::HandlerList<void(const std::string&)> onValueChanged;

    const std::string& text() const { return value; }
    // The game's setter: raises onValueChanged when the text changes.
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);
    // The player's typing (the desktop backend, automation): refused (false)
    // unless the field is operable; otherwise as SetText.
    bool SetTextAsTyped(std::string_view text);

    // What the drawer shows for the text: the text, or one MASK_CHARACTER
    // per character for a password.
    std::string DisplayText() const;
    bool IsShowingPlaceholder() const { return value.empty(); }

private:
    // The text cut to CharacterLimit; true when it differs from the current one.
    bool Store(std::string_view text);

    std::string value;
};

} // namespace Engine::UI

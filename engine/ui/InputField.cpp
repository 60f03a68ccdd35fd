/*
 * Holds the text of an input field, passing each change through Store. Store applies the character
 * limit, then the byte limit, and its result decides whether SetText notifies listeners.
 */
#include "engine/ui/InputField.h"

#include "support/Utf8.h"

namespace Engine::UI {

bool InputField::Store(std::string_view text) {
    if (CharacterLimit > 0) {
        text = text.substr(0, Support::Utf8::PrefixBytes(text, CharacterLimit));
    }
    if (ByteLimit > 0 && text.size() > ByteLimit) {
        std::size_t kept = 0;
        // Advances by whole characters so the cut never splits one: with ByteLimit 4, three
        // two-byte characters keep the first two. The loop needs Length to be at least 1 to end.
        while (kept < text.size()) {
            const std::size_t next = kept + Support::Utf8::DecodeFirst(text.substr(kept)).Length;
            if (next > ByteLimit) {
                break;
            }
            kept = next;
        }
        text = text.substr(0, kept);
    }
    // Compared after cutting, so typing past a full field raises nothing.
    if (text == value) {
        return false;
    }
    value = std::string(text);
    return true;
}

void InputField::SetText(std::string_view text) {
    if (Store(text)) {
        // A copy: a listener may change the text again.
        RaiseLogged(onValueChanged, "a value-changed listener", std::string(value));
    }
}

void InputField::SetTextWithoutNotify(std::string_view text) {
    Store(text);
}

bool InputField::SetTextAsTyped(std::string_view text) {
    if (!IsOperable()) {
        return false;
    }
    SetText(text);
    return true;
}

std::string InputField::DisplayText() const {
    if (ContentType != InputContentType::Password) {
        return value;
    }
    std::string masked;
    for (std::size_t offset = 0; offset < value.size();) {
        // Steps by character, so a multi-byte one yields a single mask.
        offset += Support::Utf8::DecodeFirst(std::string_view(value).substr(offset)).Length;
        masked += MASK_CHARACTER;
    }
    return masked;
}

} // namespace Engine::UI

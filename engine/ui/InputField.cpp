#include "engine/ui/InputField.h"

#include "support/Utf8.h"

namespace Engine::UI {

namespace {

// The byte length of the first `limit` characters of text.
std::size_t PrefixLength(std::string_view text, std::size_t limit) {
    std::size_t offset = 0;
    for (std::size_t count = 0; count < limit && offset < text.size(); ++count) {
        offset += Support::Utf8::DecodeFirst(text.substr(offset)).Length;
    }
    return offset;
}

} // namespace

bool InputField::Store(std::string_view text) {
    if (CharacterLimit > 0) {
        text = text.substr(0, PrefixLength(text, CharacterLimit));
    }
    if (ByteLimit > 0 && text.size() > ByteLimit) {
        std::size_t kept = 0;
        while (kept < text.size()) {
            const std::size_t next = kept + Support::Utf8::DecodeFirst(text.substr(kept)).Length;
            if (next > ByteLimit) {
                break;
            }
            kept = next;
        }
        text = text.substr(0, kept);
    }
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
        offset += Support::Utf8::DecodeFirst(std::string_view(value).substr(offset)).Length;
        masked += MASK_CHARACTER;
    }
    return masked;
}

} // namespace Engine::UI

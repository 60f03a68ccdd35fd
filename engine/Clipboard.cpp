/*
 * Routes the program's clipboard calls to one replaceable backend in a function-local static,
 * which starts as a MemoryClipboard on first use, so text can be set before a backend is plugged
 * in.
 */
#include "engine/Clipboard.h"

#include <utility>

namespace Engine {

namespace {

std::unique_ptr<IClipboard>& Current() {
    static std::unique_ptr<IClipboard> backend = std::make_unique<MemoryClipboard>();
    return backend;
}

} // namespace

std::string Clipboard::GetText() {
    return Current()->GetText();
}

void Clipboard::SetText(std::string_view text) {
    Current()->SetText(text);
}

void Clipboard::SetBackend(std::unique_ptr<IClipboard> backend) {
    Current() = backend ? std::move(backend) : std::make_unique<MemoryClipboard>();
}

IClipboard& Clipboard::Backend() {
    return *Current();
}

} // namespace Engine

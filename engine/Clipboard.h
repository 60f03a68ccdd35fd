#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Engine {

// Where the clipboard's text lives. The desktop backend supplies one on the
// system clipboard; headless runs use MemoryClipboard.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual std::string GetText() = 0; // empty when the clipboard holds no text
    virtual void SetText(std::string_view text) = 0;
};

// Keeps the text in the process; what headless runs and tests read back.
class MemoryClipboard : public IClipboard {
public:
    std::string GetText() override { return text; }
    void SetText(std::string_view newText) override { text = std::string(newText); }

private:
    std::string text;
};

// The program's clipboard. Main loop only.
class Clipboard {
public:
    static std::string GetText();
    static void SetText(std::string_view text);

    // Plugs in the clipboard to use from now on; none puts a fresh
    // MemoryClipboard back. The desktop backend calls this at start-up.
    static void SetBackend(std::unique_ptr<IClipboard> backend);
    static IClipboard& Backend();
};

} // namespace Engine

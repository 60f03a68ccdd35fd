#pragma once

// The system clipboard through SDL, for Engine::Clipboard. Needs SDL's video
// subsystem; main loop only.

#include "engine/Clipboard.h"

namespace Engine::Desktop {

class SdlClipboard final : public IClipboard {
public:
    std::string GetText() override;
    void SetText(std::string_view text) override;
};

} // namespace Engine::Desktop

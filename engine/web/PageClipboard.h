#pragma once

#include "engine/Clipboard.h"

namespace Engine::Web {

// The clipboard in a page: a copy goes to the device's clipboard as well
// (the browser allows it right after a tap); the page cannot read the
// device's clipboard without asking, so what is read back is the last copy
// of this page. A paste into a field comes as typing (the phone's keyboard).
class PageClipboard : public MemoryClipboard {
public:
    void SetText(std::string_view text) override;
};

} // namespace Engine::Web

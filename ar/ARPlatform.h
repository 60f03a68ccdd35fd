#pragma once

#include <optional>
#include <string_view>

// Which pose source and area raycaster the AR rig uses: the phone's AR camera
// and plane raycast (Mobile; on the simulated AR framework in desktop and
// headless runs), or the keyboard-moved player and a physics raycast against
// the floor collider (Desktop). Chosen once per run, before the rig is created;
// the rig reads it when its components are created. Main loop only.
class ARPlatform {
public:
    enum class Kind { Mobile, Desktop };

    static Kind Current();
    static void Set(Kind kind);
    static bool IsDesktop() { return Current() == Kind::Desktop; }

    // "mobile" or "desktop", as the command line spells them; none otherwise.
    static std::optional<Kind> Parse(std::string_view text);
};

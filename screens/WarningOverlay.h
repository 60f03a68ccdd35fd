#pragma once

#include "common/SingletonComponent.h"
#include "engine/ObjectRef.h"
#include "engine/audio/AudioClip.h"
#include "engine/ui/Text.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// One line of text over the current screen that names what went wrong in
// the lobby. Not a screen: shown and hidden on its own, reached through
// Instance(). Main loop only.
//
// Widgets (made by ScreenBuilder::BuildWarningOverlay):
//   WarningOverlay                the overlay's object (this component)
//   WarningOverlay/WarningText    Text: warningText
class WarningOverlay : public Common::SingletonComponent<WarningOverlay> {
public:
    enum class Warning : std::int32_t {
        NoConnection = 0,
        InvalidGroupKey = 1,
        DuplicateGroupName = 2,
        NoSelectedEvent = 3,
        GroupIsFull = 4,
        Other = 5,
        // The server could not take the player back into the group.
        GroupLost = 6,
    };

    // Set in the scene.
    Engine::ObjectRef<Engine::UI::Text> warningText;
    std::string noConnectionWarning;
    std::string invalidGroupKeyWarning;
    std::string duplicateGroupNameWarning;
    std::string noSelectedEventWarning;
    std::string groupIsFullWarning;
    std::string somethingWentWrongWarning;
    std::string groupLostWarning;
    std::shared_ptr<const Engine::AudioClip> warningAudio;

    // Shows the warning's text and plays warningAudio. A value outside Warning
    // logs "Unknown warning type: <number>" and shows somethingWentWrongWarning.
    void ShowWarning(Warning warning);
    // As above; under the generic warning (Other), which says nothing of
    // why, the server's own reason follows on a line of its own, as text.
    void ShowWarning(Warning warning, const std::optional<std::string>& reason);

    static constexpr std::size_t MAX_REASON_CHARACTERS = 120;
    // Stops drawing the text; the text stays until the next ShowWarning.
    void Hide();

protected:
    void Awake() override;
};

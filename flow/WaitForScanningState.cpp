#include "flow/WaitForScanningState.h"

#include "engine/Debug.h"

#include <string>
#include <utility>

void WaitForScanningState::Enter(std::shared_ptr<WaitForScanningStateData> record) {
    stateData = std::move(record);
    const auto& info = stateData ? stateData->GroupInformationPacket : nullptr;
    Engine::Debug::Log("Entered the waiting room of group '" +
                           (info ? info->DisplayName.value_or("") : std::string()) + "'",
                       this);
}

#pragma once

#include <string>

namespace Engine::Net {

// A random GUID, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx": the network
// facility's client identifier, whatever carries its bytes.
std::string NewClientId();

} // namespace Engine::Net

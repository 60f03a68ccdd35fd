#pragma once

// Hands the heap's free pages back to the system. A bake of the font atlas
// or a new size of the window's pictures frees hundreds of megabytes in
// pieces among what stays; glibc keeps such holes (counted as resident)
// unless asked. Elsewhere it does nothing. Main loop only.
namespace Engine::Desktop {

void ReturnFreedMemory();

} // namespace Engine::Desktop

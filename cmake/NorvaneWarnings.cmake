# One interface target carries the project's warning flags, so every library and
# test links it instead of repeating them.
add_library(norvane_warnings INTERFACE)
target_compile_options(norvane_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(NORVANE_WERROR)
  target_compile_options(norvane_warnings INTERFACE -Werror)
endif()

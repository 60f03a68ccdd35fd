# The browser build (Emscripten): the C libraries come from the prefix that
# scripts/web-deps.sh builds from Debian's source packages, found the same
# way as on the desktop (CMake packages, pkg-config files).
set(NORVANE_WEB_PREFIX "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Where scripts/web-deps.sh installed the page's C libraries")
if(NOT EXISTS "${NORVANE_WEB_PREFIX}/.imgui.stamp")
    message(FATAL_ERROR "The page's libraries are missing: run scripts/web-deps.sh first")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH "${NORVANE_WEB_PREFIX}")
list(PREPEND CMAKE_PREFIX_PATH "${NORVANE_WEB_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${NORVANE_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(OPENSSL_ROOT_DIR "${NORVANE_WEB_PREFIX}")
set(OPENSSL_USE_STATIC_LIBS ON)

# The header-only libraries, linked into the prefix by scripts/web-deps.sh.
foreach(headerOnly IN ITEMS nlohmann_json::nlohmann_json glm::glm CLI11::CLI11)
    add_library(${headerOnly} INTERFACE IMPORTED)
    target_include_directories(${headerOnly} SYSTEM INTERFACE "${NORVANE_WEB_PREFIX}/include")
endforeach()

# C++ exceptions are caught (the protocol library throws); the page is one
# thread.
add_compile_options(-fexceptions)
# Its clang takes the coroutines from <experimental/coroutine> (support/Portable.h).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_link_options(-fexceptions)

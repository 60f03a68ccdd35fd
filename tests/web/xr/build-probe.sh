#!/usr/bin/env bash
# Builds the WebXR probe page (probe/) with Debian's Emscripten into
# build/web-xr-probe/: the game's AR framework, bridge and WebXR library
# without the rest of the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
out="$root/build/web-xr-probe"
mkdir -p "$out/include"
# glm is header-only: its headers alone, not the rest of the host's /usr/include.
ln -sfn /usr/include/glm "$out/include/glm"
export NODE_PATH=/usr/share/nodejs
sources=(
    tests/web/xr/probe/WebXRProbe.cpp
    engine/web/WebXRPage.cpp
    engine/ar/WebXRARFramework.cpp engine/ar/WebXRConversion.cpp engine/ar/WebXRFeed.cpp
    engine/ar/ARPlaneRaycast.cpp engine/ar/ARSessionState.cpp engine/Screen.cpp
    engine/physics/Intersection.cpp engine/physics/PerspectiveCamera.cpp
)
cd "$root"
em++ -std=c++20 -O1 -Wall -Wextra -Werror -DGLM_ENABLE_EXPERIMENTAL -I"$root" -isystem "$out/include" \
    "${sources[@]}" -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 \
    "-sEXPORTED_FUNCTIONS=_main,_malloc,_free,_norvane_on_webxr_status,_norvane_on_webxr_frame_begin,_norvane_on_webxr_hit,_norvane_on_webxr_plane,_norvane_on_webxr_frame_end,_norvane_on_webxr_scratch,_norvane_on_webxr_target" \
    --js-library engine/web/js/library_norvane_webxr.js -o "$out/webxr_probe.js"
cp tests/web/xr/probe/index.html "$out/index.html"

#!/usr/bin/env bash
# Installs the Debian 12 packages that the build and the tests need.
# As root: installs what is missing (a no-op when everything is there).
# As another user: prints the one command that would do it and exits non-zero
# when something is missing.
# With --web, also what the browser build and its tests need (scripts/web.sh).
set -euo pipefail

PACKAGES=(
    cmake ninja-build g++ pkg-config
    clang libclang-rt-14-dev
    libssl-dev libutf8proc-dev nlohmann-json3-dev libcli11-dev libfmt-dev libasio-dev libglm-dev libsqlite3-dev
    libqrencode-dev
    libgtest-dev libgmock-dev libbenchmark-dev libzbar-dev
    libprotobuf-dev protobuf-compiler libflatbuffers-dev flatbuffers-compiler
    libsdl2-dev libimgui-dev libepoxy-dev libpng-dev libfreetype-dev libharfbuzz-dev
    fonts-dejavu-core fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
    xvfb xauth libgl1-mesa-dri
    # The silent-line fault test: a private network namespace whose packets nft drops.
    nftables iproute2
)
if [ "${1:-}" = "--web" ]; then
    # dpkg-dev unpacks the C libraries' source packages that the page is built from.
    PACKAGES+=(emscripten dpkg-dev xz-utils chromium websockify nodejs openssl)
    # Debian packages npm apart from node; some node packages carry it inside.
    command -v npm >/dev/null || PACKAGES+=(npm)
fi

missing=()
for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages; install them with:" >&2
    echo "sudo apt-get install -y ${missing[*]}"
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# The package lists may be absent or stale on a fresh machine; refresh them
# only when an install is actually needed.
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"

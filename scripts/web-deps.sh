#!/usr/bin/env bash
# Builds the C libraries that the page links, for WebAssembly, from Debian's
# own source packages: SDL2, FreeType, utf8proc, Dear ImGui (the version the
# desktop uses), HarfBuzz, libqrencode, OpenSSL's libcrypto, zlib and libpng.
# Emscripten's download "ports" are not used: nothing but Debian's archive is reached.
#
# The result is a prefix under build/web-deps/ (include/, lib/) with a stamp
# per library, so a second run takes no time. Usage: scripts/web-deps.sh
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DEPS="$ROOT/build/web-deps"
SRC="$DEPS/src"
PREFIX="$DEPS/prefix"
JOBS="${NORVANE_JOBS:-$(nproc)}"
mkdir -p "$SRC" "$PREFIX/include" "$PREFIX/lib"

"$ROOT/scripts/install-deps.sh" --web

# emcc runs parts of itself on node, which must find Debian's JS modules.
export NODE_PATH=/usr/share/nodejs
# Every C library here is built once with the same flags as the game.
export CFLAGS="-O2"
export CXXFLAGS="-O2"

# Source packages through a private list that adds the deb-src line for the
# archive the system already uses; the system's own lists stay untouched.
APT_DIR="$DEPS/apt"
apt_source() {
    mkdir -p "$APT_DIR/lists/partial"
    if [ ! -f "$APT_DIR/sources.list" ]; then
        local uri suite
        uri="$({ cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true; } |
            grep -oE '^(URIs:|deb) +[^ ]+' | awk '{print $2}' | grep -v security | head -n1 || true)"
        suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
        echo "deb-src ${uri:-http://deb.debian.org/debian} $suite main" >"$APT_DIR/sources.list"
    fi
    local opts=(-o Dir::Etc::SourceList="$APT_DIR/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o Dir::State::Lists="$APT_DIR/lists" -o Dir::Cache="$APT_DIR/cache" -o APT::Sandbox::User=root)
    if [ ! -f "$APT_DIR/updated" ]; then
        apt-get "${opts[@]}" update -qq
        touch "$APT_DIR/updated"
    fi
    (cd "$SRC" && apt-get "${opts[@]}" source -qq "$@")
}

# The unpacked source folder of a Debian source package (fetched when absent).
source_dir() {
    local package="$1" dir
    dir="$(find "$SRC" -maxdepth 1 -type d -name "$2-*" | head -n1)"
    if [ -z "$dir" ]; then
        apt_source "$package" >&2
        dir="$(find "$SRC" -maxdepth 1 -type d -name "$2-*" | head -n1)"
    fi
    [ -n "$dir" ] || { echo "web-deps: no source for $package" >&2; exit 1; }
    echo "$dir"
}

done_stamp() { [ -f "$PREFIX/.$1.stamp" ]; }
stamp() { touch "$PREFIX/.$1.stamp"; }

# An emcmake build of a CMake project, installed into the prefix.
cmake_build() {
    local name="$1" dir="$2"
    shift 2
    emcmake cmake -S "$dir" -B "$DEPS/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
        -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
    cmake --build "$DEPS/build-$name" -j "$JOBS" >/dev/null
    cmake --install "$DEPS/build-$name" >/dev/null
}

# Compiles the given sources into one static library in the prefix.
archive() {
    local name="$1" flags="$2"
    shift 2
    local objects=() out="$DEPS/build-$name"
    mkdir -p "$out"
    for source in "$@"; do
        local object
        object="$out/$(basename "$source").o"
        objects+=("$object")
        # shellcheck disable=SC2086
        em++ -x "$([[ $source == *.c ]] && echo c || echo c++)" $flags -O2 -c "$source" -o "$object" &
        while [ "$(jobs -r | wc -l)" -ge "$JOBS" ]; do wait -n; done
    done
    wait
    rm -f "$PREFIX/lib/lib$name.a"
    emar rcs "$PREFIX/lib/lib$name.a" "${objects[@]}"
}

build_sdl2() {
    done_stamp sdl2 && return
    dir="$(source_dir libsdl2 libsdl2)"
    cmake_build sdl2 "$dir" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
        -DSDL_THREADS=OFF
    stamp sdl2
}

build_freetype() {
    done_stamp freetype && return
    dir="$(source_dir freetype freetype)"
    # With the zlib built here: FreeType's own copy would clash with it.
    cmake_build freetype "$dir" -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$PREFIX/include" \
        -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
    stamp freetype
}

build_utf8proc() {
    done_stamp utf8proc && return
    dir="$(source_dir utf8proc utf8proc)"
    archive utf8proc "-DUTF8PROC_STATIC" "$dir/utf8proc.c"
    cp "$dir/utf8proc.h" "$PREFIX/include/"
    stamp utf8proc
}

build_harfbuzz() {
    done_stamp harfbuzz && return
    dir="$(source_dir harfbuzz harfbuzz)"
    archive harfbuzz "-DHAVE_FREETYPE=1 -I$PREFIX/include/freetype2 -fno-exceptions -fno-rtti" \
        "$dir/src/harfbuzz.cc"
    mkdir -p "$PREFIX/include/harfbuzz"
    cp "$dir"/src/hb*.h "$PREFIX/include/harfbuzz/"
    stamp harfbuzz
}

build_qrencode() {
    done_stamp qrencode && return
    dir="$(source_dir qrencode qrencode)"
    archive qrencode "-DSTATIC_IN_RELEASE=static -DMAJOR_VERSION=4 -DMINOR_VERSION=1 -DMICRO_VERSION=1 \
-DVERSION=\"4.1.1\"" \
        "$dir"/{bitstream,mask,mmask,mqrspec,qrencode,qrinput,qrspec,rsecc,split}.c
    cp "$dir/qrencode.h" "$PREFIX/include/"
    stamp qrencode
}

# Dear ImGui as Debian builds libimgui: the library, its FreeType font
# builder and the SDL2 and OpenGL3 backends (here over WebGL2).
# zlib and libpng, for the screenshots the automation writes.
build_png() {
    done_stamp png && return
    dir="$(source_dir zlib zlib)"
    archive z "-DHAVE_UNISTD_H -DHAVE_STDARG_H" \
        "$dir"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
    cp "$dir"/{zlib,zconf}.h "$PREFIX/include/"
    dir="$(source_dir libpng1.6 libpng1.6)"
    cp "$dir/scripts/pnglibconf.h.prebuilt" "$PREFIX/include/pnglibconf.h"
    archive png "-I$PREFIX/include -DPNG_ARM_NEON_OPT=0" \
        "$dir"/{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio,pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c
    cp "$dir"/{png,pngconf}.h "$PREFIX/include/"
    stamp png
}

build_imgui() {
    done_stamp imgui && return
    dir="$(source_dir imgui imgui)"
    archive imgui "-I$dir -I$dir/backends -I$PREFIX/include -I$PREFIX/include/SDL2 -I$PREFIX/include/freetype2 \
-DIMGUI_ENABLE_FREETYPE -DIMGUI_IMPL_OPENGL_ES3" \
        "$dir"/imgui{,_draw,_tables,_widgets}.cpp "$dir/misc/freetype/imgui_freetype.cpp" \
        "$dir/backends/imgui_impl_sdl.cpp" "$dir/backends/imgui_impl_opengl3.cpp"
    mkdir -p "$PREFIX/include/imgui/backends"
    cp "$dir"/*.h "$dir/misc/freetype/imgui_freetype.h" "$PREFIX/include/imgui/"
    cp "$dir"/backends/imgui_impl_{sdl,opengl3,opengl3_loader}.h "$PREFIX/include/imgui/backends/"
    stamp imgui
}

# libcrypto only (HMAC-SHA1 and Base64 of the signed events), without assembly.
build_openssl() {
    done_stamp openssl && return
    dir="$(source_dir openssl openssl)"
    build="$DEPS/build-openssl"
    rm -rf "$build" && mkdir -p "$build"
    (cd "$build" && CC=emcc AR=emar RANLIB=emranlib "$dir/Configure" linux-generic32 no-asm no-threads \
        no-shared no-dso no-engine no-afalgeng no-tests no-ui-console no-sock no-stdio \
        --prefix="$PREFIX" --libdir=lib >/dev/null &&
        make -j "$JOBS" build_generated >/dev/null && make -j "$JOBS" libcrypto.a >/dev/null)
    cp "$build/libcrypto.a" "$PREFIX/lib/"
    rm -rf "$PREFIX/include/openssl"
    cp -r "$dir/include/openssl" "$PREFIX/include/"
    cp "$build"/include/openssl/*.h "$PREFIX/include/openssl/"
    stamp openssl
}

# The header-only libraries are the system's own (architecture-free headers).
link_headers() {
    for header in nlohmann glm CLI; do
        ln -sfn "/usr/include/$header" "$PREFIX/include/$header"
    done
}

# pkg-config files for the libraries built without their own build system,
# so that the project finds them as on the desktop.
write_pkgconfig() {
    local pc="$PREFIX/lib/pkgconfig"
    mkdir -p "$pc"
    printf '%s\n' "prefix=$PREFIX" "Name: libutf8proc" "Description: utf8proc" "Version: 2.8.0" \
        "Libs: -L\${prefix}/lib -lutf8proc" "Cflags: -I\${prefix}/include -DUTF8PROC_STATIC" >"$pc/libutf8proc.pc"
    printf '%s\n' "prefix=$PREFIX" "Name: imgui" "Description: Dear ImGui" "Version: 1.86" \
        "Requires: freetype2" "Libs: -L\${prefix}/lib -limgui" \
        "Cflags: -I\${prefix}/include/imgui -DIMGUI_IMPL_OPENGL_ES3" >"$pc/imgui.pc"
    printf '%s\n' "prefix=$PREFIX" "Name: harfbuzz" "Description: HarfBuzz" "Version: 6.0.0" \
        "Requires: freetype2" "Libs: -L\${prefix}/lib -lharfbuzz" \
        "Cflags: -I\${prefix}/include/harfbuzz" >"$pc/harfbuzz.pc"
    printf '%s\n' "prefix=$PREFIX" "Name: libqrencode" "Description: qrencode" "Version: 4.1.1" \
        "Libs: -L\${prefix}/lib -lqrencode" "Cflags: -I\${prefix}/include" >"$pc/libqrencode.pc"
    printf '%s\n' "prefix=$PREFIX" "Name: libpng" "Description: libpng" "Version: 1.6" \
        "Requires: zlib" "Libs: -L\${prefix}/lib -lpng" "Cflags: -I\${prefix}/include" >"$pc/libpng.pc"
    printf '%s\n' "prefix=$PREFIX" "Name: zlib" "Description: zlib" "Version: 1.2.13" \
        "Libs: -L\${prefix}/lib -lz" "Cflags: -I\${prefix}/include" >"$pc/zlib.pc"
}

# Every source first, one at a time (apt-get keeps one list at once).
for package in libsdl2 freetype utf8proc harfbuzz qrencode imgui openssl zlib libpng1.6; do
    source_dir "$package" "$package" >/dev/null
done
# FreeType reads zlib; HarfBuzz draws with FreeType; ImGui's backends need
# SDL's headers.
build_png
build_freetype
build_sdl2
build_utf8proc
build_qrencode
build_openssl
build_harfbuzz
build_imgui
link_headers
write_pkgconfig
echo "web-deps: libraries in $PREFIX"

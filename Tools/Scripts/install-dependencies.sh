#!/usr/bin/env bash
# Installs the Debian packages the build needs. Idempotent: packages already present are left
# alone, and the package lists are only refreshed when something must be installed.
# Usage: install-dependencies.sh [extra packages...]
set -euo pipefail

# Mono (the stock runtime, its development link, the C# compiler) builds the scripting
# runtime library and the managed test assemblies.
# sparsehash (the object model's hash maps), liblzma and xxHash (archives) are linked by the engine.
# OpenSSL's crypto library computes the platform's digests.
# lld links the programs; python3 runs the layer check. clang with its sanitizer and libFuzzer
# runtimes (libclang-rt-14-dev) builds the fuzz targets. libunwind walks the stack of a crashed
# thread inside the crash handler.
# zlib and farmhash are test oracles for CRC-32 and CityHash, loaded by the unit tests at run time;
# iso-codes holds the ISO 639 language table the language names and codes are checked against.
# SDL2 makes the windows, OpenGL contexts and input; Mesa (llvmpipe through GLX and EGL) serves
# OpenGL; Xvfb gives the window tests a display of their own, whose windows they read back through
# Xlib (libx11-dev). vulkan_core.h (libvulkan-dev) is the oracle the Vulkan format table is checked
# against and declares the Vulkan device's entry points; the Vulkan tests run on Mesa's lavapipe
# (mesa-vulkan-drivers) through the system's loader (libvulkan1) under the Khronos validation layer
# (vulkan-validationlayers); their test shaders are compiled from GLSL at build time (glslang-tools)
# and rewritten ones checked with spirv-val (spirv-tools). bison generates the shader expression parser at build time. libsquish and Pillow
# (python3-pil) decode the block-compressed textures the texture decoders are checked against.
# libpng, libjpeg-turbo and tinyexr encode and decode the image files; pngcheck, djpeg/cjpeg
# (libjpeg-turbo-progs) and exrheader (openexr) read back what the encoders write in the tests.
# libstb-dev: stb_dxt.h encodes the DXT blocks of run-time texture compression, and
# stb_image_resize.h is the oracle the image resampler is checked against.
# RapidJSON (rapidjson-dev, header-only) holds the JSON documents that script objects are read from
# and written to; its reader also checks our JSON output in the tests.
# The benchmarks' outside peers are not needed by the build or the tests: Tools/Benchmarks/run.sh
# passes them as extra packages (among them libabsl-dev, whose flat_hash_map under a shared mutex is
# the peer of the device's texture, surface-owner and vertex-declaration lookups, libeigen3-dev,
# whose fixed-size matrix loop is the peer of CPU skinning, libturbojpeg0-dev, the JPEG files' peer,
# and libpixman-1-dev, the image blits' peer).
packages=(g++ cmake ninja-build ccache lld clang libclang-rt-14-dev python3 pkg-config libgtest-dev libgmock-dev zlib1g-dev libfarmhash-dev liblz4-dev lz4 libtinyxml2-dev libsparsehash-dev liblzma-dev xz-utils libxxhash-dev libssl-dev iso-codes mono-runtime libmono-2.0-dev mono-mcs libunwind-dev libsdl2-dev libyuv-dev libgl-dev libegl-dev libgl1-mesa-dri xvfb xauth libx11-dev libxfixes-dev libvulkan-dev libvulkan1 mesa-vulkan-drivers vulkan-validationlayers bison libsquish-dev python3-pil libpng-dev libjpeg62-turbo-dev libtinyexr-dev pngcheck libjpeg-turbo-progs openexr libstb-dev glslang-tools spirv-tools rapidjson-dev "$@")

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo_cmd=(sudo)
    fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

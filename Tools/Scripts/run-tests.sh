#!/usr/bin/env bash
# Builds and runs every test: in the ASan + UBSan build, where every memory label is served by the
# system heap so that the sanitizers see each block, and in the release build, which runs the
# engine's own allocators behind every label.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash Tools/Scripts/install-dependencies.sh
jobs=$(nproc)

for preset in asan release; do
    echo "== $preset build"
    cmake --preset "$preset" -DMOXEL_WERROR=ON -DMOXEL_BUILD_TESTS=ON >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset tests"
    ctest --preset "$preset" -j "$jobs"
done

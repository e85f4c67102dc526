#!/usr/bin/env bash
# Builds the ASan + UBSan configuration once and runs every test in it twice: with every memory
# label served by the system heap (its default), so that the sanitizers see each block, and with
# MOXEL_SYSTEM_HEAP_ALLOCATOR=0, over the engine's own allocators behind every label. Then builds
# the fuzz targets with clang (the fuzz preset) and runs each for a few seconds from its seeds.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash Tools/Scripts/install-dependencies.sh
jobs=$(nproc)

echo "== layer check"
python3 Tools/Scripts/check-layers.py

echo "== asan build"
cmake --preset asan -DMOXEL_WERROR=ON -DMOXEL_BUILD_TESTS=ON >/dev/null
cmake --build --preset asan -j "$jobs"
echo "== asan tests, every label on the system heap"
MOXEL_SYSTEM_HEAP_ALLOCATOR=1 ctest --preset asan -j "$jobs"
echo "== asan tests, the engine's allocators"
MOXEL_SYSTEM_HEAP_ALLOCATOR=0 ctest --preset asan -j "$jobs"

# The clang build compiles only the fuzz targets and the libraries they link. It is not built with
# -Werror: warnings that only clang gives in code the gcc build holds to -Werror would otherwise
# stop CI; the fuzz sources themselves are compiled with -Werror.
echo "== fuzz build"
cmake --preset fuzz -DMOXEL_WERROR=OFF >/dev/null
cmake --build --preset fuzz -j "$jobs"
echo "== fuzz targets, 4 seconds each"
bash Tools/Scripts/run-fuzz.sh 4

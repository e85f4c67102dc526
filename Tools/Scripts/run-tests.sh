#!/usr/bin/env bash
# Builds the ASan + UBSan configuration once and runs every test in it twice: with every memory
# label served by the system heap (its default), so that the sanitizers see each block, and with
# MOXEL_SYSTEM_HEAP_ALLOCATOR=0, over the engine's own allocators behind every label.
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

#!/usr/bin/env bash
# Builds the player (release) and runs it on its default.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash Tools/Scripts/install-dependencies.sh
cmake --preset release >/dev/null
cmake --build --preset release --target MoxelPlayer
./build/release/Platform/MoxelPlayer "$@"

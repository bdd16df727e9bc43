#!/usr/bin/env bash
# Configures (once) and builds one build folder: build.sh <folder> [cmake options...] -- [targets...]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="$1"
shift
configure_options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    configure_options+=("$1")
    shift
done
[ $# -gt 0 ] && shift
targets=("$@")

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure_options[@]}"
fi

target_options=()
for target in "${targets[@]}"; do
    target_options+=(--target "$target")
done
cmake --build "$build_dir" --parallel "$(nproc)" "${target_options[@]}"

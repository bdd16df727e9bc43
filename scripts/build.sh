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

# clang compiles this code in about half the time GCC takes (the test code at -O0 in about a
# third), and its sanitizer builds run their tests about twice as fast; CC and CXX choose another.
compiler_options=()
if [ -z "${CC:-}" ] && [ -z "${CXX:-}" ] && command -v clang >/dev/null && command -v clang++ >/dev/null; then
    compiler_options=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_options[@]}" \
        "${configure_options[@]}"
fi

target_options=()
for target in "${targets[@]}"; do
    target_options+=(--target "$target")
done
cmake --build "$build_dir" --parallel "$(nproc)" "${target_options[@]}"

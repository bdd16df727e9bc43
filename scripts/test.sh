#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every
# test: the normal build first, then the sanitizer build of the plain C++ tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh

scripts/build.sh build
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600

# The address and undefined-behaviour sanitizers run over the plain C++ libraries
# and the sequencer, whose JSON readers take numbers from outside.
sanitized_labels=(domain sequencer)
sanitized_targets=()
for label in "${sanitized_labels[@]}"; do
    sanitized_targets+=("nolk_${label}_tests")
done
scripts/build.sh build-sanitize -DNOLK_SANITIZE=ON -DNOLK_BUILD_BENCHMARKS=OFF -- "${sanitized_targets[@]}"
label_pattern="$(IFS='|'; echo "^(${sanitized_labels[*]})\$")"
ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" --timeout 600 -L "$label_pattern"

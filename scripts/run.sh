#!/usr/bin/env bash
# Installs what is missing, builds Nolk Studio and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
scripts/build.sh build -- nolk_studio
exec "build/bin/Nolk Studio" "$@"

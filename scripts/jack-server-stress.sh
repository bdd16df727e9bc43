#!/usr/bin/env bash
# The JACK stress run (not part of the test suite): the real application plays a song on a JACK
# dummy server of its own while the server is killed and started again CYCLES times, then its
# period goes to 1024 frames and back CYCLES times. It reports each figure and how many of them
# had the song heard again within 3 s, and how many period changes cost no silent block.
#   scripts/jack-server-stress.sh [build folder] [cycles]   (defaults: build, 50)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${1:-build}"
cycles="${2:-50}"
nice cmake --build "$build_dir" --parallel 4 --target nolk_studio nolk_desktop_e2e_tests

# As the test suite runs: no sound server and no ALSA device but the JACK server of the run.
export PULSE_SERVER=unix:/nonexistent/nolk-tests-have-no-sound-server
export ALSA_CONFIG_PATH="$PWD/tests/alsa-without-devices.conf"
export NOLK_JACK_STRESS_CYCLES="$cycles"
"$build_dir/tests/nolk_desktop_e2e_tests" --gtest_also_run_disabled_tests \
    --gtest_filter='ApplicationJackServerChangesEndToEndTest.DISABLED_StressKillsAndRestartsAndPeriodChanges' |
    grep -E '^\[ stress \]|^\[  (PASSED|FAILED) |Failure'

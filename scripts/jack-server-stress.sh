#!/usr/bin/env bash
# The JACK stress run (not part of the test suite): the real application plays a song of one tone
# that loops every two bars on a JACK dummy server of its own, and CYCLES times over, with the song
# gone round its loop twice before each change, the server is killed and started again, stopped
# for 3 s and started, stopped and started ten times 0.5 s apart, started again at 44.1 kHz and at
# 96 kHz (and back at 48 kHz), its period changed (1024 and 64 frames), and the process block size
# changed in the settings. It reports each figure and, for each kind of change, how many had the
# song heard again within 3 s and the playhead its MCP server reports inside the loop.
#   scripts/jack-server-stress.sh [build folder] [cycles]   (defaults: build, 50; about a minute a cycle)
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
    --gtest_filter='ApplicationJackServerChangesEndToEndTest.DISABLED_StressEveryServerChangeOnTheLoopingSong' |
    grep -E '^\[ stress \]|^\[  (PASSED|FAILED) |Failure'

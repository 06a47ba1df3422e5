#!/usr/bin/env bash
# Builds what is missing and runs every test: the unit and hosting tests of the normal build,
# then the unit and hosting tests again in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the unit tests in one with ThreadSanitizer (only the
# unit-test program is built there).
# The unit-test program replaces operator new/delete with a counting pair over malloc/free,
# so the sanitizer is told not to pair allocation and release kinds.
# Tests run under a virtual X display, as windows need one.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD"
jobs=$(nproc)

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja
# Everything: the plug-ins the hosting tests load, the tests and the benchmarks.
cmake --build build --parallel "$jobs"
xvfb-run -a ctest --test-dir build --output-on-failure --no-tests=error --parallel "$jobs"

# The sanitizer build has the plug-ins too, so the hosting tests (the editor opened and closed
# over and over, the Standalone) run under the leak checker.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUELIX_SANITIZE=ON -DQUELIX_PLUGINS=ON -DQUELIX_BENCH=OFF > /dev/null
cmake --build build-asan --parallel "$jobs" --target quelix_tests quelix_host_tests
# This run's display offers no OpenGL: the GL driver and JUCE's context on it keep memory of their
# own to the end, which the leak check would report. The Release run covers the OpenGL path.
ASAN_OPTIONS=detect_leaks=1:alloc_dealloc_mismatch=0 UBSAN_OPTIONS=print_stacktrace=1 QUELIX_EXPECT_NO_OPENGL=1 \
    xvfb-run -a -s "-extension GLX" ctest --test-dir build-asan --output-on-failure --no-tests=error --parallel "$jobs"

[ -f build-tsan/build.ninja ] || cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUELIX_TSAN=ON -DQUELIX_PLUGINS=OFF -DQUELIX_BENCH=OFF
cmake --build build-tsan --parallel "$jobs" --target quelix_tests
TSAN_OPTIONS="suppressions=$PWD/scripts/tsan-suppressions.txt second_deadlock_stack=1" \
    xvfb-run -a ctest --test-dir build-tsan --output-on-failure --no-tests=error --parallel "$jobs"

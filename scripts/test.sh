#!/usr/bin/env bash
# Builds what is missing and runs every test: the unit and hosting tests of the normal build,
# then the unit and hosting tests again in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer followed by the fuzz harness there, and the unit tests in one with
# ThreadSanitizer (only the unit-test program is built there).
# The unit-test program replaces operator new/delete with a counting pair over malloc/free,
# so the sanitizer is told not to pair allocation and release kinds.
# Tests run under a virtual X display, as windows need one.
# It installs nothing: it needs the packages scripts/setup.sh installs. QUELIX_JOBS (a number, the
# machine's cores by default) sets how many compilers and tests run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD"
jobs=${QUELIX_JOBS:-$(nproc)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "QUELIX_JOBS must be a whole number of at least 1, not '$jobs'" >&2
    exit 2
fi
# Every display this script starts has what the tests need of it, OpenGL included but where
# QUELIX_EXPECT_NO_OPENGL says a display goes without it on purpose: a test that finds no display,
# or no OpenGL, fails here instead of being skipped (tests/support/WantSkips.h).
export QUELIX_REQUIRE_DISPLAY=1

# Runs the tests of one build: the hosting tests (labelled "hosting"), which take pictures of the
# screen and move its pointer, on a virtual display of their own, beside the unit tests on another,
# so that no window of a unit test ever lies under their pointer or in their pictures. The
# arguments after the build folder go to the X servers of both displays. The hosting tests' output
# follows the unit tests'.
run_tests() {
    local dir=$1
    shift
    local server="-screen 0 1280x1024x24${*:+ $*}"
    local ready hosting_log
    # The unit-test program is asked for its list of tests here, once: the two runs below would
    # each ask for it at the same moment, and one could read the list while the other was
    # still writing it, and run only part of the tests.
    ctest --test-dir "$dir" -N > /dev/null
    ready=$(mktemp)
    hosting_log=$(mktemp)
    # The second display is started once the first is up, so that the two never take one number.
    xvfb-run -a -s "$server" bash -c 'echo "$DISPLAY" > "$0"; exec ctest --test-dir "$1" -L hosting --output-on-failure --no-tests=error' \
        "$ready" "$dir" > "$hosting_log" 2>&1 &
    local hosting=$!
    while [ ! -s "$ready" ] && kill -0 "$hosting" 2> /dev/null; do sleep 0.2; done

    local status=0
    xvfb-run -a -s "$server" ctest --test-dir "$dir" -LE hosting --output-on-failure --no-tests=error --parallel "$jobs" || status=1
    wait "$hosting" || status=1
    cat "$hosting_log"
    rm -f "$ready" "$hosting_log"
    return $status
}

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja
# Everything: the plug-ins the hosting tests load, the tests and the benchmarks.
cmake --build build --parallel "$jobs"
run_tests build

# The sanitizer build has the plug-ins too, so the hosting tests (the editor opened and closed
# over and over, the Standalone) run under the leak checker.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUELIX_SANITIZE=ON -DQUELIX_PLUGINS=ON -DQUELIX_BENCH=OFF > /dev/null
cmake --build build-asan --parallel "$jobs" --target quelix_tests quelix_host_tests quelix_fuzz
# This run's display offers no OpenGL: the GL driver and JUCE's context on it keep memory of their
# own to the end, which the leak check would report. The Release run covers the OpenGL path.
ASAN_OPTIONS=detect_leaks=1:alloc_dealloc_mismatch=0 UBSAN_OPTIONS=print_stacktrace=1 QUELIX_EXPECT_NO_OPENGL=1 \
    run_tests build-asan -extension GLX

# The fuzz harness (tests/fuzz): mutated inputs fed to every reader of bytes from outside, with a
# fixed seed, for about a minute and a half, on a display of its own (the plug-in's instances
# connect to one, as in a host). An input that crashes, hangs or faults a reader is kept with its
# report in build-asan/fuzz/findings and fails the run.
rm -rf build-asan/fuzz
xvfb-run -a build-asan/tests/fuzz/quelix_fuzz --seed 1 --seconds 90 --jobs "$jobs" --work build-asan/fuzz

[ -f build-tsan/build.ninja ] || cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUELIX_TSAN=ON -DQUELIX_PLUGINS=OFF -DQUELIX_BENCH=OFF
cmake --build build-tsan --parallel "$jobs" --target quelix_tests
TSAN_OPTIONS="suppressions=$PWD/scripts/tsan-suppressions.txt second_deadlock_stack=1" \
    xvfb-run -a ctest --test-dir build-tsan --output-on-failure --no-tests=error --parallel "$jobs"

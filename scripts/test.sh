#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build
# (library, tools, application), a second build of the library, the tools
# and their tests with AddressSanitizer and UndefinedBehaviorSanitizer, and a
# third with ThreadSanitizer for the document model's and the public
# interface's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== normal build" >&2
scripts/build.sh build -DORVEX_BUILD_APP=ON
# A test that fails is run once more before the run counts it as failed: a Qt
# test that waits for a file dialog has been seen to miss it once in a while.
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600 --repeat until-pass:2

echo "== sanitizer build (ASan + UBSan)" >&2
scripts/build.sh build-asan -DORVEX_SANITIZE=ON -DORVEX_BUILD_APP=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900
echo "== ThreadSanitizer build of the document model and the public interface" >&2
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_TSAN=ON \
  -DORVEX_BUILD_APP=OFF -DORVEX_BUILD_TOOLS=OFF >/dev/null
ninja -C build-tsan test_document test_api
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan -L '^(document|api)' --output-on-failure -j"$jobs" --timeout 900
echo "All tests passed." >&2

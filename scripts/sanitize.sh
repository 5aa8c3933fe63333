#!/usr/bin/env bash
# Builds everything (programs, the sound module, tests) with AddressSanitizer and UBSan into
# build-asan/ (ORVIK_SANITIZE, gcc) and runs the test suite there; extra arguments go to ctest
# (e.g. scripts/sanitize.sh -R test_ini). The first error of either sanitizer ends its program
# with a stack trace on its error output, which fails the test; LeakSanitizer checks every test,
# less the leaks of system libraries listed, one reason each, in tests/sanitize/lsan.supp.
# Benchmarks are not built here.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-asan
if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  # A display of its own, so that this run's virtual screen never meets the normal build's.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_WERROR=ON \
    -DORVIK_SANITIZE=ON -DORVIK_RIG_DISPLAY="${ORVIK_SANITIZE_DISPLAY:-:96}" "${launcher[@]}" >/dev/null
fi
start=$SECONDS
nice cmake --build "$build" --parallel "$(nproc)"
built=$((SECONDS - start))

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

start=$SECONDS
status=0
# test_installed_package, test_piuparts: they install and test the package of the normal build (build/).
# test_untrusted_data_folder: its probe is preloaded into the trainer, which a sanitized program
# refuses (the sanitizer's runtime must come first); the rules it checks run sanitized in test_trust.
# (test_windows_backends reports itself skipped: the Windows cross build is not sanitized.)
(cd "$build" && ctest --output-on-failure --timeout 900 -E '^(test_installed_package|test_piuparts|test_untrusted_data_folder)$' "$@") || status=$?
echo "sanitize.sh: build $built s, ctest $((SECONDS - start)) s"
exit "$status"

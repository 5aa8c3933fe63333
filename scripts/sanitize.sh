#!/usr/bin/env bash
# Builds everything (programs, the sound module, tests) with AddressSanitizer and UBSan into
# build-asan/ (ORVIK_SANITIZE, gcc) and runs the test suite there; extra arguments go to ctest
# (e.g. scripts/sanitize.sh -R test_ini). The first error of either sanitizer ends its program,
# with a stack trace; LeakSanitizer checks every test, less the leaks of system libraries listed,
# one reason each, in tests/sanitize/lsan.supp. Every report, also one from a program a test
# starts, is kept in build-asan/sanitizer-logs/ and printed at the end, and the run then fails.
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

logs="$PWD/$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$logs/asan:log_exe_name=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan:log_exe_name=1"

status=0
# test_installed_package: it installs and tests the package of the normal build (build/).
start=$SECONDS
(cd "$build" && ctest --output-on-failure --timeout 900 -E '^test_installed_package$' "$@") || status=$?
echo "sanitize.sh: build $built s, ctest $((SECONDS - start)) s"

shopt -s nullglob
reports=("$logs"/*)
for report in "${reports[@]}"; do
  echo "==== sanitizer report: ${report#"$PWD/"}"
  cat "$report"
done
if [ "${#reports[@]}" -gt 0 ]; then
  echo "sanitize.sh: ${#reports[@]} sanitizer report(s), see above" >&2
  status=1
fi
exit "$status"

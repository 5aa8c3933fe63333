#!/usr/bin/env bash
# Runs one fuzz target for a bounded time with its seed corpus:
#   scripts/fuzz.sh TARGET [SECONDS]     (default 60 s; TARGET "list" names the targets)
# The fuzz build (clang, libFuzzer, AddressSanitizer and UBSan) is configured and built in
# build-fuzz/ when needed. New inputs go to build-fuzz/corpus/TARGET (the seeds in
# tests/fuzz/corpus/TARGET are only read, less the inputs of tests/fuzz/pending.txt); a crash
# is kept as build-fuzz/crashes/TARGET-*, and then the script fails. A crash input mended belongs in the seed corpus, where every test run
# replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

targets() { sed -n 's/^orvik_add_fuzz_target(\([a-z_]*\).*/\1/p' tests/fuzz/CMakeLists.txt; }

target="${1:-}"
seconds="${2:-60}"
if [ -z "$target" ] || [ "$target" = list ]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS]; targets:"
  targets | sed 's/^/  /'
  [ -n "$target" ]
  exit
fi
if ! targets | grep -qx -- "$target"; then
  echo "fuzz.sh: no fuzz target '$target' (scripts/fuzz.sh list)" >&2
  exit 2
fi

build=build-fuzz
if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
fi
nice cmake --build "$build" --target "fuzz_$target" >/dev/null

# The seeds, less the pending inputs (they would end the run at once).
seeds="$build/seeds/$target"
rm -rf "$seeds"
mkdir -p "$seeds" "$build/corpus/$target" "$build/crashes"
for f in tests/fuzz/corpus/"$target"/*; do
  grep -qx -- "$target/$(basename "$f")" tests/fuzz/pending.txt || cp -- "$f" "$seeds/"
done
extra=()
if [ -f "tests/fuzz/$target.dict" ]; then
  extra+=(-dict="tests/fuzz/$target.dict")
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
echo "fuzz.sh: $target for ${seconds} s"
"$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" "${extra[@]}" \
  "$build/corpus/$target" "$seeds"

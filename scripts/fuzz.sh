#!/usr/bin/env bash
# fuzz.sh [--time SECONDS] [--jobs N] [--parallel P] [TARGET...]: builds the
# libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs each for
# SECONDS (default 60), P targets at a time (default 1, one after another),
# N processes per target (default 1).
# Without TARGET names every target runs. The corpus grows in
# build-fuzz/corpus/TARGET (seeded from fuzz/corpus/TARGET); crashes land in
# build-fuzz/artifacts/. Ends with 1 if any target found a fault.
#   scripts/fuzz.sh --time 20 --parallel 2      # the smoke run of ./test
#   scripts/fuzz.sh --time 600 read_config_fuzz  # a long run of one target
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
TIME=60
JOBS=1
PARALLEL=1
TARGETS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) TIME="$2"; shift 2 ;;
    --jobs) JOBS="$2"; shift 2 ;;
    --parallel) PARALLEL="$2"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) TARGETS+=("$1"); shift ;;
  esac
done

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "Installing clang and its libFuzzer runtime"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends clang libclang-rt-dev || \
    apt-get install -y -q --no-install-recommends clang-14 libclang-rt-14-dev
fi
scripts/setup.sh build >/dev/null  # the project's own packages

BUILD=build-fuzz
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"  # as in setup.sh
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORAPLEX_FUZZ=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
elif ! grep -q '^CMAKE_CXX_COMPILER_LAUNCHER:.*ccache' "$BUILD/CMakeCache.txt"; then
  cmake -S . -B "$BUILD" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
fi
cmake --build "$BUILD" -j2 --target fuzz_targets

if [ ${#TARGETS[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do TARGETS+=("$(basename "$source" .cpp)"); done
fi

mkdir -p "$BUILD/artifacts"
# Leaks are faults: what the game keeps for the whole run stays reachable
# and is no leak. fuzz/lsan.supp names the one library leak (the SDL 1.2
# layer's); finding it in SDL's frames needs the slow, whole-stack unwinder.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$ROOT/fuzz/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
failed=0
# fuzz_one TARGET: runs it for TIME seconds and says how it went; fails if
# it found a fault.
fuzz_one() {
  local target="$1"
  local corpus="$BUILD/corpus/$target"
  mkdir -p "$corpus" "fuzz/corpus/$target"
  local log="$BUILD/$target.log"
  local options=(-max_total_time="$TIME" -rss_limit_mb=2048 -timeout=30 -max_len=65536
           -artifact_prefix="$ROOT/$BUILD/artifacts/$target-" -print_final_stats=1)
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  if [ "$JOBS" -gt 1 ]; then options+=(-fork="$JOBS" -ignore_crashes=0); fi
  echo "== $target for ${TIME}s"
  local start status=0 took runs
  start=$(date +%s)
  "$BUILD/$target" "${options[@]}" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  took=$(( $(date +%s) - start ))
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  [ -n "$runs" ] || runs=$(grep -o '#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
  if [ "$status" -ne 0 ]; then
    echo "FAULT in $target after ${took}s (exit $status); log: $log"
    grep -m1 -A30 -E 'ERROR: (AddressSanitizer|libFuzzer)|runtime error|invariant broken|SUMMARY' "$log" || tail -40 "$log"
    return 1
  fi
  echo "$target: ${took}s, ${runs:-?} executions, clean; corpus $(ls "$corpus" | wc -l) files"
}

# PARALLEL targets at a time, each reporting when its group has ended.
pids=()
names=()
finish_group() {
  local i
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed=1
    cat "$BUILD/${names[$i]}.report"
  done
  pids=()
  names=()
}
for target in "${TARGETS[@]}"; do
  [ -x "$BUILD/$target" ] || { echo "no fuzz target $target" >&2; failed=1; continue; }
  fuzz_one "$target" >"$BUILD/$target.report" 2>&1 &
  pids+=($!)
  names+=("$target")
  [ ${#pids[@]} -lt "$PARALLEL" ] || finish_group
done
finish_group
exit $failed

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz target with clang, the address and undefined-behaviour
# sanitizers and coverage instrumentation, replays the inputs that once failed
# (fuzz/regressions), then fuzzes for a bounded time.
# Usage: fuzz/run.sh [SECONDS]   default 60; halved on a machine with one core.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${GRONCH_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}
cores=$(nproc)
[ "$cores" -lt 2 ] && seconds=$(( (seconds + 1) / 2 ))
jobs=$(( cores > 6 ? 6 : cores ))

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DGRONCH_SANITIZE=ON -DGRONCH_FUZZ=ON -DGRONCH_TESTS=OFF >/dev/null
cmake --build "$build" --target gronch_fuzz -j "$jobs"
fuzzer=$build/fuzz/gronch_fuzz

# Seeds: every example and test program, under a few sets of answers. The
# first byte holds the answers, the second the count of protected numbers.
seeds=$build/fuzz-seeds
corpus=$build/fuzz-corpus
mkdir -p "$seeds" "$corpus"
for f in "$root"/examples/*.bas "$root"/tests/binary/interpreter/programs/*.bas; do
  [ -f "$f" ] || continue
  name=$(basename "$f" .bas)
  for answers in 01 02 04 07 0f 27; do
    { printf "\\x$answers\\x02\\x14\\x00\\x3c\\x00"; cat "$f"; } > "$seeds/$name-$answers"
  done
done
# The same typed with no blank, a TAB, or a blank and a TAB after the
# numbers (bits 6 and 7 of the first byte), also in lower case (bit 5).
for f in "$root"/tests/binary/interpreter/programs/*.bas; do
  name=$(basename "$f" .bas)
  for answers in 47 8f c7 e7; do
    { printf "\\x$answers\\x00"; cat "$f"; } > "$seeds/$name-$answers"
  done
done

# Tokenized programs, whole and cut short.
for f in "$root"/tests/unit/basictext/tokenized/*.tok; do
  name=$(basename "$f" .tok)
  for answers in 07 0f; do
    { printf "\\x$answers\\x00"; cat "$f"; } > "$seeds/tok-$name-$answers"
  done
  { printf '\x07\x00'; head -c 200 "$f"; } > "$seeds/tok-$name-cut"
done

if compgen -G "$here/regressions/*" >/dev/null; then
  echo "replaying fuzz/regressions"
  "$fuzzer" "$here"/regressions/*
fi

# The fuzzer reports every new input it finds: its log is kept in the build
# directory and shown only when the run fails.
log=$build/fuzz.log
echo "fuzzing for $seconds s (log: $log)"
if ! "$fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -dict="$here/gronch.dict" -print_final_stats=1 "$corpus" "$seeds" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzzing failed: the crashing input is named above"
  exit 1
fi
grep -E '^stat::number_of_executed_units|^Done' "$log" || true

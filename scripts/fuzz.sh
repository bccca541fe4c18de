#!/usr/bin/env bash
# Runs every fuzz target of a PARRY_FUZZ build for a set time each (`make fuzz`):
#
#   scripts/fuzz.sh <build folder> [seconds]      (seconds: FUZZ_SECONDS, else 60)
#
# Each target starts from a scratch copy of its committed corpus (fuzz/<target>/corpus), so new
# inputs never land in the tree, with its dictionary. Prints one line per target: the inputs run
# and the result; a crash, leak or timeout prints the reproducer's path and fails the run.
set -uo pipefail

build=${1:?usage: fuzz.sh <build folder> [seconds]}
seconds=${2:-${FUZZ_SECONDS:-60}}
root=$(cd "$(dirname "$0")/.." && pwd)
runs="$build/fuzz-runs"
failed=0

for source in "$root"/fuzz/*.cpp; do
  target=$(basename "$source" .cpp)
  program="$build/parry_fuzz_$target"
  if [ ! -x "$program" ]; then
    echo "$target: not built ($program is missing); build the parry_fuzz target first."
    failed=1
    continue
  fi
  scratch="$runs/$target"
  rm -rf "$scratch"
  mkdir -p "$scratch/artifacts"
  cp -r "$root/fuzz/$target/corpus" "$scratch/corpus"
  log="$scratch/fuzz.log"
  "$program" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
    -dict="$root/fuzz/$target/$target.dict" -artifact_prefix="$scratch/artifacts/" "$scratch/corpus" > "$log" 2>&1
  status=$?
  count=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  [ -n "$count" ] || count=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
  reproducer=$(find "$scratch/artifacts" -type f | head -n 1)
  if [ "$status" -eq 0 ] && [ -z "$reproducer" ]; then
    echo "$target: ${count:-0} inputs in ${seconds} s, no finding"
  else
    echo "$target: ${count:-0} inputs, FAILED (exit $status): reproducer ${reproducer:-none written}, log $log"
    echo "  rerun: $program ${reproducer:-}"
    failed=1
  fi
done
exit $failed

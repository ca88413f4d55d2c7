#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds on its seed folder plus fresh inputs:
#   fuzz/run.sh TARGET SEED_DIR SECONDS
# Fresh inputs go to a scratch folder, never into the seeds; a crash, leak, time-out or
# failed check leaves its input next to the target as crash-*, leak-*, timeout-* and
# fails the run. The last line names the inputs tried.
set -euo pipefail
target=$1 seeds=$2 seconds=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
log="$scratch/log"
status=0
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$(dirname "$target")/" "$scratch" "$seeds" >"$log" 2>&1 || status=$?
if ((status)); then
  tail -n 60 "$log"
  exit "$status"
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "$(basename "$target"): ${runs:-0} inputs in ${seconds} s, no findings"

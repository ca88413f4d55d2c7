#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for as long as asked, one after another:
#   scripts/fuzz.sh [SECONDS] [NAME...]      e.g. scripts/fuzz.sh 600 json_reader
# Builds the sanitizer tree with the targets first (build/sanitize, clang's libFuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
cmake -G Ninja -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DOVRA_WERROR=ON -DOVRA_TESTS=ON -DOVRA_AUTOMATION=ON \
  -DOVRA_SANITIZE=ON -DOVRA_FUZZ=ON >/dev/null
ninja -C build/sanitize
names=("$@")
if ((${#names[@]} == 0)); then
  for folder in fuzz/corpus/*/; do names+=("$(basename "$folder")"); done
fi
for name in "${names[@]}"; do
  bash fuzz/run.sh "build/sanitize/fuzz/fuzz_$name" "fuzz/corpus/$name" "$seconds"
done

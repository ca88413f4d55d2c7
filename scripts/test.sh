#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test: the native unit tests,
# the front end's tests, and the real window under Xvfb driven by WebKitWebDriver; then the
# native unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, in a tree
# of their own, with the link's soak and every fuzz target run for a few seconds
# (scripts/fuzz.sh runs them for longer).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
# The pinned Node the bootstrap installed goes first on PATH, and the build records it.
source scripts/node-env.sh
use_pinned_node
cmake -G Ninja -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DOVRA_WERROR=ON -DOVRA_TESTS=ON -DOVRA_AUTOMATION=ON -DOVRA_NODE="$(command -v node)" -DOVRA_UPDATE_TEST_KEY=ON >/dev/null
ninja -C build/test
(cd build/test && ctest --output-on-failure --timeout 900 -j "$(nproc)")

cmake -G Ninja -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DOVRA_WERROR=ON -DOVRA_TESTS=ON -DOVRA_AUTOMATION=ON \
  -DOVRA_NODE="$(command -v node)" -DOVRA_SANITIZE=ON -DOVRA_FUZZ=ON >/dev/null
ninja -C build/sanitize
(cd build/sanitize && ctest --output-on-failure --timeout 900 -j "$(nproc)" -L 'unit|fuzz|soak')

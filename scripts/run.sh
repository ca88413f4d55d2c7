#!/usr/bin/env bash
# Builds the app and runs it. When no edge agent serves this computer's control socket,
# the stand-in agent (demo mode) is started in a temporary state directory first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
# The Node the bootstrap made sure of goes first on PATH, and the build records it.
source scripts/node-env.sh
use_fitting_node
cmake -G Ninja -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVRA_TESTS=OFF -DOVRA_AUTOMATION=OFF -DOVRA_NODE="$(command -v node)" >/dev/null
ninja -C build/run ovra-desktop stub-agent

socket_in_use() { [ -S "$1" ] && python3 -c 'import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1])' "$1" 2>/dev/null; }
default_socket="${OVRA_EDGE_STATE_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/ovra-edge}/control.sock"
agent=""
if ! socket_in_use "$default_socket"; then
  export OVRA_EDGE_STATE_DIR="$(mktemp -d /tmp/ovra-demo-XXXXXX)"
  echo "run: no edge agent here; starting the stand-in agent in $OVRA_EDGE_STATE_DIR"
  build/run/tools/stub-agent/stub-agent --demo &
  agent=$!
  trap '[ -n "$agent" ] && kill "$agent" 2>/dev/null; rm -rf "$OVRA_EDGE_STATE_DIR"' EXIT
fi
build/run/ovra-desktop "$@"

#!/usr/bin/env bash
# Builds the app and runs it. When no edge agent serves this computer's control socket,
# the stand-in agent (demo mode, with the stand-in Ovra server behind it) is started first.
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
# The stand-in agent lives in one fixed directory per user, so a second run finds the
# first one's agent instead of starting another.
demo_dir="${XDG_RUNTIME_DIR:-/tmp}/ovra-demo-$(id -u)"
agent=""
if socket_in_use "$default_socket"; then
  :
elif socket_in_use "$demo_dir/control.sock"; then
  export OVRA_EDGE_STATE_DIR="$demo_dir"
  echo "run: using the stand-in agent already running in $OVRA_EDGE_STATE_DIR"
else
  export OVRA_EDGE_STATE_DIR="$demo_dir"
  mkdir -p -m 700 "$OVRA_EDGE_STATE_DIR"
  echo "run: no edge agent here; starting the stand-in agent in $OVRA_EDGE_STATE_DIR"
  # In demo mode it starts the stand-in Ovra server and sends the window's calls there.
  build/run/tools/stub-agent/stub-agent --demo &
  agent=$!
  trap '[ -n "$agent" ] && kill "$agent" 2>/dev/null' EXIT
fi
build/run/ovra-desktop "$@"

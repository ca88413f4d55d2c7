#!/usr/bin/env bash
# Builds the app and runs it. When no edge agent serves this computer's control socket,
# the stand-in agent (demo mode, with the stand-in Ovra server behind it) is started first,
# signed in, so the window opens at the shell.
#
#   bash scripts/run.sh --fresh   (or OVRA_RUN_FRESH=1)
# runs the app as a new computer meets it instead: a throw-away portable layout whose
# bundled agent is the stand-in (signed out) and an empty state directory, so the window
# opens at the address form and then the first-run wizard. Sign in there with any email
# and the password "right password", or the pairing code "123456".
set -euo pipefail
fresh="${OVRA_RUN_FRESH:-0}"
if [ "${1:-}" = "--fresh" ]; then
  fresh=1
  shift
fi
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
# The pinned Node the bootstrap installed goes first on PATH, and the build records it.
source scripts/node-env.sh
use_pinned_node
cmake -G Ninja -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVRA_TESTS=OFF -DOVRA_AUTOMATION=OFF -DOVRA_NODE="$(command -v node)" >/dev/null
ninja -C build/run ovra-desktop stub-agent

if [ "$fresh" = "1" ]; then
  root="$(mktemp -d "${TMPDIR:-/tmp}/ovra-fresh-XXXXXX")"
  trap 'rm -rf "$root"' EXIT
  mkdir -p "$root/bin" "$root/lib/ovra/edge/python/bin"
  cp build/run/ovra-desktop "$root/bin/"
  : > "$root/lib/ovra/edge/service.py"
  printf '#!/bin/sh\nexec "%s" --demo --signed-out --exit-on-stdin-close\n' \
    "$PWD/build/run/tools/stub-agent/stub-agent" > "$root/lib/ovra/edge/python/bin/python3.14"
  chmod +x "$root/lib/ovra/edge/python/bin/python3.14"
  mkdir -m 700 "$root/state"
  echo "run: a new computer: state directory $root/state, bundled agent the stand-in"
  OVRA_EDGE_STATE_DIR="$root/state" "$root/bin/ovra-desktop" "$@"
  exit
fi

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
  # Set up as a first run leaves it, so the window goes past the installer.
  [ -e "$OVRA_EDGE_STATE_DIR/config.json" ] ||
    (umask 077 && printf '{"ovra_api": "https://ovra.example.com/api"}' > "$OVRA_EDGE_STATE_DIR/config.json")
  echo "run: no edge agent here; starting the stand-in agent in $OVRA_EDGE_STATE_DIR"
  # In demo mode it starts the stand-in Ovra server and sends the window's calls there.
  build/run/tools/stub-agent/stub-agent --demo &
  agent=$!
  trap '[ -n "$agent" ] && kill "$agent" 2>/dev/null' EXIT
fi
build/run/ovra-desktop "$@"

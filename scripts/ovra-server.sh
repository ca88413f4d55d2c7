#!/usr/bin/env bash
# Runs the stand-in Ovra server (ui/tools/ovra-server) from the source tree. It prints one
# JSON line once it listens: {"origin": "http://127.0.0.1:PORT", "control": "http://127.0.0.1:PORT"}.
# Flags: --port N, --control-port N, --token-delay-ms N, --static DIR, --exit-on-stdin-close.
set -euo pipefail
ui="$(cd "$(dirname "$0")/../ui" && pwd)"
source "$ui/../scripts/node-env.sh"
use_pinned_node || { echo "ovra-server: the pinned Node is not installed; run scripts/bootstrap.sh" >&2; exit 1; }
# Node itself runs the server with the TypeScript loader, so no second process stands
# between the caller and the server (signals and the closing of standard input reach it).
exec node --import "file://$ui/node_modules/tsx/dist/loader.mjs" "$ui/tools/ovra-server/main.ts" "$@"

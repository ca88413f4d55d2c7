#!/usr/bin/env bash
# The scripts run the pinned Node whatever Node the machine has: with one outside the front
# end's range first on PATH, with one inside it, and with none at all. Each case runs the
# bootstrap with that PATH, then asks the scripts' environment which Node it runs, and
# checks that the machine's own Node was never started.
#
#   bash tests/scripts/node_choice_test.sh
# The machine's Nodes are stand-ins that answer to their version; OVRA_OUTSIDE_NODE names
# the bin folder of a real Node to use for the outside case instead (CI uses a Node 18).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/node-env.sh"
if ! pinned_node_installed; then
  echo "node_choice: the pinned Node is not installed; run scripts/bootstrap.sh first" >&2
  exit 1
fi
# The bootstrap below must find the front end's packages installed as locked, so that it never
# reinstalls them under the other front-end tests running beside this one.
if [ "$(cat "$root/ui/node_modules/.ovra-lock-digest" 2>/dev/null)" != "$(sha256sum "$root/ui/package-lock.json" | cut -d' ' -f1)" ]; then
  echo "node_choice: ui/node_modules is not installed as ui/package-lock.json says; run scripts/bootstrap.sh first" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The system's tools without any Node: every command of the usual folders but node, npm, npx.
mkdir "$work/system"
for dir in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
  [ -d "$dir" ] || continue
  for tool in "$dir"/*; do
    name="$(basename "$tool")"
    case "$name" in node | nodejs | npm | npx | corepack) continue ;; esac
    [ -e "$work/system/$name" ] || ln -s "$tool" "$work/system/$name"
  done
done

# A stand-in Node of the given version: it records every start, answers --version, and
# otherwise succeeds only when it is in the front end's range (as a range check would).
stand_in() {
  local folder="$1" version="$2" fits="$3"
  mkdir -p "$folder"
  for tool in node npm npx; do
    cat >"$folder/$tool" <<SCRIPT
#!/bin/sh
echo "$tool \$*" >> "$work/started"
[ "\$1" = --version ] && echo "v$version"
exit $((1 - fits))
SCRIPT
    chmod +x "$folder/$tool"
  done
}
stand_in "$work/inside" 22.12.0 1
stand_in "$work/outside" 18.20.8 0
outside="${OVRA_OUTSIDE_NODE:-$work/outside}"

failures=0
check() {
  local name="$1" first="$2" chosen
  rm -f "$work/started"
  if ! PATH="$first$work/system" bash "$root/scripts/bootstrap.sh" >"$work/log" 2>&1; then
    echo "FAIL $name: the bootstrap failed:"; cat "$work/log"; failures=$((failures + 1)); return
  fi
  chosen="$(PATH="$first$work/system" bash -c 'source "$1/scripts/node-env.sh" && use_pinned_node && command -v node && node -p process.versions.node' _ "$root" 2>&1)" || true
  if [ "$chosen" != "$node_pinned_home/bin/node"$'\n'"$node_pinned_version" ]; then
    echo "FAIL $name: the scripts chose \"$chosen\", not the pinned Node $node_pinned_version"; failures=$((failures + 1))
  elif [ -s "$work/started" ]; then
    echo "FAIL $name: the machine's own Node was started:"; cat "$work/started"; failures=$((failures + 1))
  else
    echo "ok   $name: Node $node_pinned_version from .tools/"
  fi
}
check "a Node inside the range first on PATH" "$work/inside:"
check "a Node outside the range first on PATH ($("$outside/node" --version 2>/dev/null || true))" "$outside:"
check "no Node on PATH" ""
[ "$failures" -eq 0 ]

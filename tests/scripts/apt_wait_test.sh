#!/usr/bin/env bash
# The bootstrap's package installs wait while another install holds the package manager's
# lock, and fail at once, with apt's own message, on any other error. Runs the bootstrap's
# own apt_waiting over a stand-in apt-get.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
eval "$(sed -n '/^apt_wait_seconds=/p; /^apt_waiting() {$/,/^}$/p' "$root/scripts/bootstrap.sh")"
apt_wait_seconds=0

# Fails with the given message for its first N runs, then succeeds.
cat >"$work/apt-get" <<'SCRIPT'
#!/bin/sh
runs=$(($(cat "$WORK/runs" 2>/dev/null || echo 0) + 1))
echo "$runs" > "$WORK/runs"
if [ "$runs" -le "$FAILING_RUNS" ]; then echo "$MESSAGE" >&2; exit 100; fi
echo "installed"
SCRIPT
chmod +x "$work/apt-get"
export WORK="$work"

failures=0
expect() {
  local name="$1" want_status="$2" want_runs="$3" status=0
  rm -f "$work/runs"
  apt_waiting "" "$work/apt-get" install -y xdotool >"$work/out" 2>&1 || status=$?
  if [ "$status" != "$want_status" ] || [ "$(cat "$work/runs")" != "$want_runs" ]; then
    echo "FAIL $name: status $status after $(cat "$work/runs") runs:"; cat "$work/out"; failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}
FAILING_RUNS=2 MESSAGE="E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" \
  expect "waits while another install holds the lock" 0 3
FAILING_RUNS=1 MESSAGE="E: Unable to locate package xdotool" expect "fails at once on another error" 1 1
grep -q "Unable to locate package" "$work/out" || { echo "FAIL apt's message was not passed on"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ]

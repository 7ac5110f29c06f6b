#!/usr/bin/env bash
# Installs what is missing, builds, and starts the server on its demo database (created on first start)
# with the key-card encoder simulator and, when a display is available, the desk client.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# Only the two programs it starts: the tests and benchmarks wait for ./scripts/test.sh.
BUILD_TARGETS="orvanta-server orvanta orvanta-lock-sim" ./scripts/build.sh
DATA_DIR=${ORVANTA_DATA_DIR:-$PWD/run/data}
mkdir -p "$DATA_DIR"
./build/server/orvanta-server --data-dir "$DATA_DIR" "$@" &
SERVER=$!
./build/tools/lock-sim/orvanta-lock-sim ${ORVANTA_LOCK_SIM_ARGS:-} &
LOCK_SIM=$!
trap 'kill $SERVER $LOCK_SIM 2>/dev/null; wait $SERVER $LOCK_SIM 2>/dev/null' EXIT INT TERM
CLIENT=./build/src/app/orvanta
if [ -x "$CLIENT" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  "$CLIENT"
else
  echo "orvanta-server runs on 127.0.0.1:3005, the encoder simulator on 127.0.0.1:5000 (Ctrl+C stops both);"
  echo "demo logins: admin/admin, desk1/desk1, desk2/desk2"
  wait $SERVER
fi

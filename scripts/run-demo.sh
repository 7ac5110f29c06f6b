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
# The demo serves calendar subscriptions to calendar programs on this computer (off in a real setup).
CONFIG=${ORVANTA_SERVER_CONFIG:-$PWD/run/demo-server.ini}
[ -f "$CONFIG" ] || printf '[server]\nics_listen = 127.0.0.1\n' > "$CONFIG"
./build/server/orvanta-server --data-dir "$DATA_DIR" --config "$CONFIG" "$@" &
SERVER=$!
./build/tools/lock-sim/orvanta-lock-sim ${ORVANTA_LOCK_SIM_ARGS:-} &
LOCK_SIM=$!
trap 'kill $SERVER $LOCK_SIM 2>/dev/null; wait $SERVER $LOCK_SIM 2>/dev/null' EXIT INT TERM
# The first start builds the demo database before the server listens: the client waits for it, so the
# first login does not meet a server that is not there yet.
echo "orvanta-server is starting (the first start creates the demo database)..."
for _ in $(seq 1 120); do
  (exec 3<>/dev/tcp/127.0.0.1/3005) 2>/dev/null && break
  kill -0 $SERVER 2>/dev/null || { echo "orvanta-server stopped; see its messages above"; exit 1; }
  sleep 0.5
done
CLIENT=./build/src/app/orvanta
if [ -x "$CLIENT" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  "$CLIENT"
else
  echo "orvanta-server runs on 127.0.0.1:3005, the encoder simulator on 127.0.0.1:5000 (Ctrl+C stops both);"
  echo "demo logins: admin/admin, desk1/desk1, desk2/desk2"
  wait $SERVER
fi

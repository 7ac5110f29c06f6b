#!/usr/bin/env bash
# Installs what is missing, builds, and starts the server on its demo database (created on first start)
# and, when a display is available, the desk client.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# Only the two programs it starts: the tests and benchmarks wait for ./scripts/test.sh.
BUILD_TARGETS="orvanta-server orvanta" ./scripts/build.sh
DATA_DIR=${ORVANTA_DATA_DIR:-$PWD/run/data}
mkdir -p "$DATA_DIR"
./build/server/orvanta-server --data-dir "$DATA_DIR" "$@" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null; wait $SERVER 2>/dev/null' EXIT INT TERM
CLIENT=./build/src/app/orvanta
if [ -x "$CLIENT" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  "$CLIENT"
else
  echo "orvanta-server runs on 127.0.0.1:3005 (Ctrl+C stops it); demo logins: admin/admin, desk1/desk1, desk2/desk2"
  wait $SERVER
fi

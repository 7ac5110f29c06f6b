#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build-test} ./scripts/build.sh -DORVANTA_WERROR=ON
# Each fuzz target for a few seconds on its corpus (a separate clang build).
./scripts/fuzz.sh "${FUZZ_SECONDS:-6}"
cd "${BUILD_DIR:-build-test}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -j2

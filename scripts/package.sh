#!/usr/bin/env bash
# Builds the Debian packages orvanta-server and orvanta-desk (Release, CPack) in $BUILD_DIR
# (build-pkg by default) and prints their paths. Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-pkg}
./scripts/install-deps.sh --packaging

# Debian's hardening flags (fortify, stack protector, relro, bindnow) without its -g -O2: Release
# picks the optimisation and the packages ship stripped binaries. CMake reads them at first configure.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

GEN=()
command -v ninja >/dev/null && GEN=(-G Ninja)
cmake -S . -B "$BUILD_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Release -DORVANTA_WERROR=ON \
  -DORVANTA_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr "$@"
nice -n 10 cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target orvanta orvanta-server
# cpack builds what is left of "all" (two small tools) before it installs the two components.
(cd "$BUILD_DIR" && nice -n 10 cpack -G DEB)
echo "package: built"
for deb in "$BUILD_DIR"/*.deb; do
  realpath "$deb"
done

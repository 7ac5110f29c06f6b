#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds and runs with. Safe to run again.
# --packaging adds what scripts/package.sh needs to build and check the .deb files.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config clang-format clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev libqt6sql6-ibase qt6-translations-l10n
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2 firebird3.0-server
  zlib1g-dev libxlsxwriter-dev poppler-utils python3 libssl-dev openssl
  # Report add-ons: barcodes, the OpenDocument container, TIFF pages; their readers in the tests.
  libzint-dev libminizip-dev qt6-image-formats-plugins unrtf python3-pil zbar-tools
  # Reports are laid out with these (metric-compatible with Arial, Times New Roman, Courier New, Calibri).
  fontconfig fonts-liberation2 fonts-crosextra-carlito
  # Calendar files (iCalendar) and an independent reader of them in the tests; the feed fetched with curl.
  libical-dev python3-icalendar tzdata curl
)
PACKAGING_PKGS=(
  # cpack's DEB generator (file, dpkg-shlibdeps, fakeroot) and the checks after it.
  dpkg-dev fakeroot file binutils lintian systemd
)
if [ "${1:-}" = "--packaging" ]; then
  PKGS+=("${PACKAGING_PKGS[@]}")
fi

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

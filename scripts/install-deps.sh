#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tarnwick needs.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
    build-essential cmake ninja-build pkg-config git python3 \
    qt6-base-dev libqt6opengl6-dev qt6-serialport-dev qt6-positioning-dev libgl-dev \
    libsqlite3-dev sqlite3 liblzo2-dev libturbojpeg0-dev \
    libosmesa6-dev libglu1-mesa-dev libusb-1.0-0-dev libmtp-dev libcups2-dev \
    libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev libproj-dev \
    proj-bin proj-data gpsbabel xvfb xauth poppler-utils libxml2-utils locales \
    desktop-file-utils fonts-dejavu-core fonts-dejavu-extra marble-qt-data

# npm installs Garmin's FIT SDK for JavaScript into the build tree, the outside
# reader the FIT tests compare with. A NodeSource nodejs carries its own npm and
# conflicts with Debian's, so Debian's nodejs and npm come only when no npm is there.
if ! command -v npm >/dev/null 2>&1; then
    $SUDO apt-get install -y -q --no-install-recommends nodejs npm
fi

# A comma-decimal locale for the tests that check number texts ignore it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
fi

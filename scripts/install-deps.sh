#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tarnwick needs.
# Run it as it is: it runs itself again through sudo when not run as root.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 ||
        { echo "install-deps.sh: installing packages needs root: run it as root (sudo is not installed)" >&2; exit 1; }
    exec sudo -- "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive

apt-get update -q
apt-get install -y -q --no-install-recommends \
    build-essential cmake ninja-build pkg-config git python3 mold \
    qt6-base-dev libqt6opengl6-dev qt6-serialport-dev qt6-positioning-dev libgl-dev \
    libsqlite3-dev sqlite3 liblzo2-dev libturbojpeg0-dev \
    libosmesa6-dev libglu1-mesa-dev libgl1-mesa-dri libusb-1.0-0-dev libmtp-dev libcups2-dev libxcb1-dev \
    libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev libproj-dev \
    proj-bin proj-data gpsbabel xvfb xauth openbox poppler-utils libxml2-utils locales \
    desktop-file-utils fonts-dejavu-core fonts-dejavu-extra fonts-droid-fallback marble-qt-data xclip \
    libimage-exiftool-perl

# npm installs Garmin's FIT SDK for JavaScript into the build tree, the outside
# reader the FIT tests compare with. A NodeSource nodejs carries its own npm and
# conflicts with Debian's, so Debian's nodejs and npm come only when no npm is there.
if ! command -v npm >/dev/null 2>&1; then
    apt-get install -y -q --no-install-recommends nodejs npm
fi

# A comma-decimal locale for the tests that check number texts ignore it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null
fi

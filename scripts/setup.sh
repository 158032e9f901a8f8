#!/usr/bin/env bash
# Installs everything the project needs on a Debian machine, as root.
# Idempotent: when every package is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  g++-multilib cmake ninja-build make pkg-config
  qt6-base-dev:i386 qt6-base-dev-tools libqt6opengl6:i386
  libsqlite3-dev:i386 sqlite3
  libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
  valgrind
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: run as root (or with sudo) to install them" >&2
  exit 1
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"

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
  locales
  poppler-utils
  clang libclang-rt-14-dev
  lintian help2man dpkg-dev fakeroot file
  qt6-l10n-tools qt6-tools-dev:i386 qt6-serialport-dev:i386
  qt6-translations-l10n
  abigail-tools devscripts
  xvfb xdotool openbox x11-apps x11-utils netpbm
)
# The console's desktop test: a real X server (Xvfb), a window manager that hands the focus as an
# operator's desktop does (openbox), xdotool to type and click, xwd and netpbm for screenshots.
# Never libclang-rt-14-dev:i386: it removes the multilib compilers. The amd64 package carries the
# i386 fuzzer and sanitizer runtimes that the fuzz preset links.

# The tests read the host's LAS files back with an independent reader, las-js, under node.
# Another node installation that brings npm with it (and conflicts with Debian's npm package)
# serves as well: the packages are asked for only when the commands are missing.
NODE_PACKAGES=(nodejs npm)
LAS_CHECK_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tools/las-check"
LAS_JS_VERSION=3.4.2  # as pinned in tools/las-check/package.json

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=("${NODE_PACKAGES[@]}")
fi

las_js_installed() {
  local manifest="$LAS_CHECK_DIR/node_modules/las-js/package.json"
  [ -f "$manifest" ] && grep -q "\"version\": *\"$LAS_JS_VERSION\"" "$manifest"
}

if [ ${#missing[@]} -gt 0 ]; then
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
fi

# The reader goes into the project's own folder (node_modules there is not tracked); the
# network is asked only when the pinned version is not there yet.
if ! las_js_installed; then
  (cd "$LAS_CHECK_DIR" && npm install --no-audit --no-fund --loglevel=error)
fi

# Operators run a Russian locale; the tests run the windows and files under it too.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: the locale ru_RU.UTF-8 is not generated; run as root to generate it" >&2
    exit 1
  fi
  sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen
fi

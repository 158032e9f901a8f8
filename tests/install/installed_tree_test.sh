#!/usr/bin/env bash
# An installation, in a folder of its own, works with no path into the build or source tree: every
# RUNPATH is $ORIGIN-relative, the calibration library is registered for every user by the
# installation (a user's own registration wins), the demo job runs on the installed programs and
# module (each process's /proc/self/maps names files of the installation and the system only), the
# minimal C host builds against the installed CMake package and against pkg-config and brings the
# tool up; then every command of the two guides runs on it. On the way: the module's version read
# from its file is the build's, the installed headers compile in every language mode, every
# installed binary is hardened (and, installed unstripped, has the ABI of the baseline), and a
# user registration of the calibration library whose file is gone is reported as such.
#   installed_tree_test.sh BUILD_DIR SOURCE_DIR MAPS_SHIM install|packages
# install: `cmake --install` into one folder, then moved to another. packages: the Debian packages
# built, checked with lintian (no error), their binaries stripped, and unpacked with dpkg -x into
# an empty folder.
# It works in a fresh folder outside both trees, removed when the test passes and kept (named on
# the way out) when it fails.
set -euo pipefail
BUILD="$(cd "$1" && pwd)"; SOURCE="$(cd "$2" && pwd)"; MODE="$4"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/kl58-installed.XXXXXX")"
fail() { echo "FAIL: $* (work folder kept: $WORK)" >&2; exit 1; }
cp "$3" "$WORK/maps_at_exit.so"; SHIM="$WORK/maps_at_exit.so"

case "$MODE" in
  install)
    cmake --install "$BUILD" --prefix "$WORK/staged" >"$WORK/install.log"
    # Where it lands is not where it was installed: nothing may remember the install prefix.
    mv "$WORK/staged" "$WORK/tree"
    TREE="$WORK/tree" ;;
  packages)
    (cd "$BUILD" && cpack -G DEB -B "$WORK/debs") >"$WORK/cpack.log" 2>&1 ||
      { cat "$WORK/cpack.log"; fail "the packages do not build"; }
    for package in kl58r kl58r-calibr loghost kl58r-dev; do
      deb="$(ls "$WORK"/debs/${package}_*_i386.deb)" || fail "no package $package"
      dpkg-deb -f "$deb" Architecture | grep -qx i386 || fail "$package is not for i386"
      dpkg -x "$deb" "$WORK/root"
    done
    lintian --fail-on error "$WORK"/debs/*.deb >"$WORK/lintian.log" 2>&1 ||
      { cat "$WORK/lintian.log"; fail "lintian reports errors"; }
    for deb in "$WORK"/debs/*.deb; do
      # Listed to a file first: grep -q closing a pipe early would fail the pipeline under pipefail.
      dpkg -c "$deb" >"$WORK/listing"
      grep -q "usr/share/doc/.*/copyright$" "$WORK/listing" || fail "$deb ships no copyright"
      grep -q "usr/share/doc/.*/changelog.Debian.gz$" "$WORK/listing" || fail "$deb ships no changelog.Debian.gz"
    done
    for binary in "$WORK"/root/usr/bin/* "$WORK"/root/usr/lib/i386-linux-gnu/kl58r/*.so*; do
      file -L "$binary" | grep -q ", stripped" || fail "$binary is not stripped"
    done
    # Each library in the package it belongs to.
    dpkg -c "$(ls "$WORK"/debs/kl58r-calibr_*_i386.deb)" >"$WORK/listing"
    grep -q "/kl58r/calibr.so$" "$WORK/listing" || fail "calibr.so is not in kl58r-calibr"
    dpkg -c "$(ls "$WORK"/debs/kl58r_*_i386.deb)" >"$WORK/listing"
    if grep -q "/calibr.so$" "$WORK/listing"; then fail "calibr.so is in kl58r"; fi
    grep -q "/kl58r/kl58r.so.1 -> " "$WORK/listing" || fail "kl58r ships no kl58r.so.1"
    grep -q "/kl58r/libkl58platform.so.1 -> " "$WORK/listing" || fail "kl58r ships no libkl58platform.so.1"
    TREE="$WORK/root/usr" ;;
  *) fail "mode $MODE: install or packages" ;;
esac
PKGLIB="$TREE/lib/i386-linux-gnu/kl58r"
# A sanitized build's module needs its runtime first in a plain program (the C example); the
# preloaded maps shim comes before it in the installed programs.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
ASAN_RUNTIME=""
if readelf -d "$PKGLIB/kl58r.so.1" | grep -q "libasan"; then ASAN_RUNTIME="$(gcc -m32 -print-file-name=libasan.so)"; fi

for path in "$TREE/bin/loghost" "$TREE/bin/calibr" "$TREE/bin/kl58r-settings" \
            "$PKGLIB/kl58r.so.1" "$PKGLIB/kl58r.so" "$PKGLIB/libkl58platform.so.1" "$PKGLIB/calibr.so"; do
  [ -f "$path" ] || fail "$path is not installed"
  runpath="$(readelf -d "$path" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')"
  case "$runpath" in
    '$ORIGIN'|'$ORIGIN/../lib/i386-linux-gnu/kl58r') ;;
    *) fail "$path has RUNPATH '$runpath'" ;;
  esac
done
for page in loghost calibr kl58r-settings; do
  zcat "$TREE/share/man/man1/$page.1.gz" | grep -q "^\.SH NAME" || fail "no manual page for $page"
done
zcat "$TREE/share/man/man1/kl58r-settings.1.gz" | grep -qF 'Software\eКорвел\eVesk' ||
  fail "the kl58r-settings manual page does not show its example key"
readelf -d "$PKGLIB/kl58r.so.1" | grep -q "Library soname: \[kl58r.so.1\]" || fail "the module's soname is not kl58r.so.1"
readelf -d "$PKGLIB/kl58r.so.1" | grep -q "Shared library: \[libkl58platform.so.1\]" ||
  fail "the module does not need libkl58platform.so.1"

# Hardened, every binary installed. hardening-check looks for the x86-64 CET instructions only,
# so its control-flow test does not apply to i386. A library none of whose libc calls has a size
# the compiler can know shows only unprotected calls: it passes when the build compiled every
# source fortified.
if [ -z "$ASAN_RUNTIME" ]; then
  grep -q '"command".*-O' "$BUILD/compile_commands.json" || fail "no compile commands in $BUILD"
  if grep '"command"' "$BUILD/compile_commands.json" | grep -v -e '-D_FORTIFY_SOURCE=' >"$WORK/unfortified"; then
    head -n 3 "$WORK/unfortified"; fail "sources compiled without _FORTIFY_SOURCE"
  fi
  for binary in "$TREE"/bin/* "$PKGLIB"/*.so*; do
    [ -L "$binary" ] && continue
    hardening-check --nocfprotection "$binary" >"$WORK/hardening" 2>&1 && continue
    if grep -q "Fortify Source functions: no, only unprotected functions found" "$WORK/hardening" &&
       hardening-check --nocfprotection --nofortify "$binary" >/dev/null 2>&1; then continue; fi
    cat "$WORK/hardening"; fail "$binary is not hardened"
  done
fi
# The installed headers, in each language mode a host may compile them.
bash "$SOURCE/tests/install/header_modes_test.sh" "$TREE/include" >"$WORK/headers.log" 2>&1 ||
  { cat "$WORK/headers.log"; fail "the installed headers do not compile in every mode"; }
# The ABI of the installed (unstripped) libraries is the baseline's.
if [ "$MODE" = install ] && [ -z "$ASAN_RUNTIME" ]; then
  for library in kl58r.so.1:kl58r libkl58platform.so.1:kl58platform; do
    options=""; [ "${library#*:}" = kl58platform ] && options="--exported-interfaces-only"
    cmake -DABIDW="$(command -v abidw)" -DABIDIFF="$(command -v abidiff)" -DLIBRARY="$PKGLIB/${library%%:*}" \
      -DOPTIONS="$options" -DBASELINE="$SOURCE/cmake/abi/${library#*:}.abi" -DOUT="$WORK/abi/${library#*:}.abi" \
      -DSOURCE_DIR="$SOURCE" -P "$SOURCE/cmake/abi_check.cmake" >"$WORK/abi.log" 2>&1 ||
      { cat "$WORK/abi.log"; fail "the installed ${library%%:*} differs from its ABI baseline"; }
  done
fi

# No user registration: the installation's own serves every user. A user's own registration of
# another copy wins over it.
mkdir -p "$WORK/reg/config" "$WORK/reg/data" "$WORK/reg/other"
cp "$PKGLIB/calibr.so" "$WORK/reg/other/calibr.so"
(cd "$WORK/reg" && export XDG_CONFIG_HOME="$WORK/reg/config" XDG_DATA_HOME="$WORK/reg/data" &&
 "$TREE/bin/loghost" calibrate --number 5 >machine.log 2>&1 &&
 "$TREE/bin/calibr" register "$WORK/reg/other/calibr.so" >register.log 2>&1 &&
 KL58_MAPS_OUT="$WORK/reg/maps" LD_PRELOAD="$SHIM" "$TREE/bin/calibr" list >list.log 2>&1 &&
 KL58_MAPS_OUT="$WORK/reg/maps" LD_PRELOAD="$SHIM" "$TREE/bin/loghost" log --number 5 --from 1000 --to 1001 --las user.las --no-png >user.log 2>&1) ||
  { cat "$WORK"/reg/*.log; fail "the calibration library's registrations"; }
grep -q "coefficients saved for instrument 5" "$WORK/reg/machine.log" || { cat "$WORK/reg/machine.log"; fail "no calibration saved through the installation's registration"; }
grep -q "$WORK/reg/other/calibr.so" "$WORK/reg/maps" || fail "the user's own registration did not win"
# That copy gone, the registration is stale: calibr status and loghost say so and name it.
rm "$WORK/reg/other/calibr.so"
(cd "$WORK/reg" && export XDG_CONFIG_HOME="$WORK/reg/config" XDG_DATA_HOME="$WORK/reg/data" &&
 if "$TREE/bin/calibr" status >status.log 2>&1; then exit 1; fi &&
 if "$TREE/bin/loghost" log --number 5 --from 1000 --to 1001 --las stale.las --no-png >stale.log 2>&1; then exit 1; fi) ||
  { cat "$WORK"/reg/status.log "$WORK"/reg/stale.log; fail "a stale registration went unnoticed"; }
grep -qF "$WORK/reg/other/calibr.so (the registered file is missing)" "$WORK/reg/status.log" ||
  { cat "$WORK/reg/status.log"; fail "calibr status does not report the stale registration"; }
grep -qF "your own registration of it names $WORK/reg/other/calibr.so, which is missing" "$WORK/reg/stale.log" ||
  { cat "$WORK/reg/stale.log"; fail "loghost's message does not name the stale registration"; }

# The demo job on the installed programs, each process leaving its maps behind.
export KL58_MAPS_OUT="$WORK/maps"
export LD_PRELOAD="$SHIM"
BUILD_DIR="$TREE" DEMO_DIR="$WORK/demo" bash "$SOURCE/scripts/demo.sh" >"$WORK/demo.log" 2>&1 ||
  { cat "$WORK/demo.log"; fail "the demo job failed on the installed tree"; }
unset LD_PRELOAD KL58_MAPS_OUT
grep -q "kl58r/kl58r.so" "$WORK/maps" || fail "the installed module was never mapped"
grep -q "kl58r/calibr.so" "$WORK/maps" || fail "the installed calibration library was never mapped"
if grep -F -e "$BUILD/" -e "$SOURCE/" "$WORK/maps" >"$WORK/strays"; then
  cat "$WORK/strays"; fail "a process of the installed tree mapped files of the build or source tree"
fi
# loghost names the module it loads and the version it read from the file: the build's.
VERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")"
[ -n "$VERSION" ] || fail "no project version in $BUILD/CMakeCache.txt"
grep -qF "driver module $PKGLIB/kl58r.so.1, version $VERSION" "$WORK/demo.log" ||
  { grep "driver module" "$WORK/demo.log" | head -n 3; fail "loghost did not load the installed module of version $VERSION"; }
[ -s "$WORK/demo/caliper.las" ] || fail "the demo job left no LAS file"

# The minimal host, against the installed package two ways.
check_example() {
  local program="$1" out="$WORK/$(basename "$(dirname "$1")").out"
  XDG_CONFIG_HOME="$WORK/example-config" XDG_DATA_HOME="$WORK/example-data" LD_PRELOAD="$ASAN_RUNTIME" "$program" >"$out" ||
    { cat "$out"; fail "$program failed"; }
  grep -qx "type code 0x0202" "$out" || fail "$program: no type code"
  grep -qx 'attach 259, channels 13, instrument number ""' "$out" || fail "$program: attach"
  grep -qx "bring-up: 624 commands, 620 program lines, 0 faults" "$out" || fail "$program: bring-up"
  [ "$(grep -cE '^frame [0-4]: I=-?[0-9]+\.[0-9]{3} CAL1\$=[0-9.]+ CAL2\$=[0-9.]+ CAL3\$=[0-9.]+ CAL4\$=[0-9.]+$' "$out")" = 5 ] ||
    { cat "$out"; fail "$program: five frames of the current and four radii"; }
  # Arm words 320 < 340 < 360 on arms 2..4 read as growing radii; arm 1 opens frame by frame.
  awk -F'[ =]' '/^frame/ { if (!($8 < $10 && $10 < $12)) bad = 1; if ($2 != "0:" && $6 <= last) bad = 1; last = $6 }
                END { exit bad }' "$out" || { cat "$out"; fail "$program: the radii do not follow the arms"; }
}
cmake -S "$SOURCE/examples" -B "$WORK/cmake-example" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$SOURCE/cmake/i386-toolchain.cmake" \
  -Dkl58r_DIR="$TREE/lib/i386-linux-gnu/cmake/kl58r" >"$WORK/cmake-example.log"
cmake --build "$WORK/cmake-example" >>"$WORK/cmake-example.log"
check_example "$WORK/cmake-example/minimal_host"

mkdir -p "$WORK/pkg-config-example"
export PKG_CONFIG_PATH="$TREE/lib/i386-linux-gnu/pkgconfig"
gcc -m32 -Wall -Wextra -Werror $(pkg-config --cflags kl58r) \
  -DKL58R_MODULE="\"$(pkg-config --variable=module kl58r)\"" \
  "$SOURCE/examples/minimal_host.c" -o "$WORK/pkg-config-example/minimal_host" $(pkg-config --libs kl58r)
check_example "$WORK/pkg-config-example/minimal_host"
# The C++ host of the integration guide, as the guide shows it, against the installed package.
mkdir -p "$WORK/guide-cpp-host"
awk '/^```cpp$/ { on = 1; next } /^```$/ { on = 0 } on' "$SOURCE/docs/host-integration.md" >"$WORK/guide-cpp-host/main.cpp"
{ printf 'cmake_minimum_required(VERSION 3.25)\nproject(myhost LANGUAGES CXX)\nset(CMAKE_CXX_STANDARD 17)\n'
  printf 'add_executable(myhost main.cpp)\ntarget_compile_options(myhost PRIVATE -Wall -Wextra -Werror)\n'
  awk '/^```cmake$/ { on = 1; next } /^```$/ { on = 0 } on' "$SOURCE/docs/host-integration.md"; } >"$WORK/guide-cpp-host/CMakeLists.txt"
[ -s "$WORK/guide-cpp-host/main.cpp" ] || fail "docs/host-integration.md has no C++ host"
cmake -S "$WORK/guide-cpp-host" -B "$WORK/guide-cpp-host/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$SOURCE/cmake/i386-toolchain.cmake" \
  -Dkl58r_DIR="$TREE/lib/i386-linux-gnu/cmake/kl58r" >"$WORK/guide-cpp-host.log" 2>&1 &&
  cmake --build "$WORK/guide-cpp-host/build" >>"$WORK/guide-cpp-host.log" 2>&1 ||
  { cat "$WORK/guide-cpp-host.log"; fail "the C++ host of docs/host-integration.md does not build"; }
# The C host of the integration guide that has channels of its own, against pkg-config: a null
# upstream gives null, not a crash.
mkdir -p "$WORK/guide-c-host"
awk '/^```c$/ { on = 1; next } /^```$/ { on = 0 } on' "$SOURCE/docs/host-integration.md" >"$WORK/guide-c-host/main.c"
[ -s "$WORK/guide-c-host/main.c" ] || fail "docs/host-integration.md has no C host"
gcc -m32 -msse2 -mfpmath=sse -std=c99 -Wall -Wextra -pedantic -Werror $(pkg-config --cflags kl58r) \
  -DKL58R_MODULE="\"$(pkg-config --variable=module kl58r)\"" "$WORK/guide-c-host/main.c" \
  -o "$WORK/guide-c-host/host" $(pkg-config --libs kl58r) 2>"$WORK/guide-c-host.log" ||
  { cat "$WORK/guide-c-host.log"; fail "the C host of docs/host-integration.md does not build"; }
XDG_CONFIG_HOME="$WORK/example-config" XDG_DATA_HOME="$WORK/example-data" LD_PRELOAD="$ASAN_RUNTIME" \
  "$WORK/guide-c-host/host" >"$WORK/guide-c-host.out" 2>&1 ||
  { cat "$WORK/guide-c-host.out"; fail "the C host of docs/host-integration.md failed"; }
# What it prints is what the guide says it prints.
awk '/^It prints$/ { want = 1; next } want && /^```$/ { if (on) exit; on = 1; next } on' \
  "$SOURCE/docs/host-integration.md" >"$WORK/guide-c-host.expected"
[ -s "$WORK/guide-c-host.expected" ] || fail "docs/host-integration.md does not say what the C host prints"
diff "$WORK/guide-c-host.expected" "$WORK/guide-c-host.out" ||
  fail "the C host of docs/host-integration.md prints other lines than the guide shows"
grep -qx "null upstream: null" "$WORK/guide-c-host.out" || fail "a null upstream did not give null"

# Every command a reader of the two guides types, in the guide's order, on the installed tree.
for guide in host-integration operator-guide; do
  mkdir -p "$WORK/guide-$guide/config" "$WORK/guide-$guide/data"
  awk '/^```sh$/ { on = 1; next } /^```$/ { on = 0 } on' "$SOURCE/docs/$guide.md" >"$WORK/guide-$guide.sh"
  [ -s "$WORK/guide-$guide.sh" ] || fail "docs/$guide.md has no commands"
  (cd "$WORK/guide-$guide" &&
   PATH="$TREE/bin:$PATH" KL58="$TREE" LD_PRELOAD="$ASAN_RUNTIME" XDG_CONFIG_HOME="$PWD/config" XDG_DATA_HOME="$PWD/data" \
     bash -euo pipefail "$WORK/guide-$guide.sh") >"$WORK/guide-$guide.log" 2>&1 ||
    { cat "$WORK/guide-$guide.log"; fail "a command of docs/$guide.md failed"; }
done
G="$WORK/guide-host-integration"
for made in minimal-host/build/minimal_host minimal-host/minimal_host_pc check.las check.png again.las; do
  [ -s "$G/$made" ] || fail "docs/host-integration.md: its commands made no $made"
done
grep -qx "bring-up: 624 commands, 620 program lines, 0 faults" "$WORK/guide-host-integration.log" ||
  fail "docs/host-integration.md: the example's output is not the one the guide shows"
G="$WORK/guide-operator-guide"
for made in certificate.pdf caliper.las caliper.png caliper.pdf caliper.tlm again.las again.png; do
  [ -s "$G/$made" ] || fail "docs/operator-guide.md: its commands made no $made"
done

rm -rf "$WORK"
echo "installed tree: RUNPATHs, maps, demo job and the minimal host in C all as installed"

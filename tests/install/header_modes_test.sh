#!/usr/bin/env bash
# The boundary headers as a host compiles them, from the INCLUDE_DIRs given (the source tree's
# two or an installation's one): <kl58r/tool_driver.h> as C99, C11 and C++17 (and C++20), <calibr/calib_library.h>
# and <kl58platform/module_version.h> as C++17 and C++20, each with -Wall -Wextra -pedantic
# -Werror, with GCC and, where it is installed, Clang.
#   header_modes_test.sh INCLUDE_DIR...
set -euo pipefail
INCLUDES=()
for dir in "$@"; do INCLUDES+=(-I"$(cd "$dir" && pwd)"); done
WORK="$(mktemp -d "${TMPDIR:-/tmp}/kl58-headers.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
FLAGS=(-m32 -msse2 -mfpmath=sse -Wall -Wextra -pedantic -Werror -fsyntax-only "${INCLUDES[@]}")

compilers_c=(gcc); compilers_cxx=(g++)
if command -v clang >/dev/null && command -v clang++ >/dev/null; then compilers_c+=(clang); compilers_cxx+=(clang++); fi

# C99 has no static assertion of its own: the header must not reach for the C library's
# stand-in, so here any use of the keyword fails the build.
cat >"$WORK/c_host.c" <<'C'
#include <sys/cdefs.h>
#if __STDC_VERSION__ < 201112L
#undef _Static_assert
#define _Static_assert(cond, msg) the_header_used_Static_assert
#endif
#include <kl58r/tool_driver.h>
int main(void) { return FRAME_CODE == KL58R_FRAME_CODE && KL58R_ABI_VERSION >= 1 ? 0 : 1; }
C
# And its own assertion must be able to fail.
cat >"$WORK/c_false.c" <<'C'
#include <kl58r/tool_driver.h>
KL58_STATIC_ASSERT(sizeof(HostString) == 5, "must not compile");
C
cat >"$WORK/cxx_host.cpp" <<'CXX'
#include <kl58r/tool_driver.h>
#include <calibr/calib_library.h>
#include <kl58platform/module_version.h>
static_assert(offsetof(HostChannelTable, records) == 40, "records at byte 40");
static_assert(sizeof(HostChannelTable) == 40, "the table's header is 40 bytes, as in C");
int main() { return kl58::platform::MODULE_VERSION_NOTE_TYPE == 1 ? 0 : 1; }
CXX

for cc in "${compilers_c[@]}"; do
  for std in c99 c11 c17; do
    "$cc" -std=$std "${FLAGS[@]}" "$WORK/c_host.c" 2>"$WORK/log" ||
      { cat "$WORK/log"; fail "$cc -std=$std: tool_driver.h"; }
    if "$cc" -std=$std "${FLAGS[@]}" "$WORK/c_false.c" 2>/dev/null; then
      fail "$cc -std=$std: a false static assertion compiled"
    fi
  done
done
for cxx in "${compilers_cxx[@]}"; do
  for std in c++17 c++20; do
    "$cxx" -std=$std "${FLAGS[@]}" "$WORK/cxx_host.cpp" 2>"$WORK/log" ||
      { cat "$WORK/log"; fail "$cxx -std=$std: tool_driver.h, calib_library.h, module_version.h"; }
  done
done
echo "headers: C99, C11, C17, C++17 and C++20 with ${compilers_c[*]} ${compilers_cxx[*]}"

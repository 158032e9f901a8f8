#!/usr/bin/env bash
# Runs one fuzz target over its committed corpus and keeps what it finds in a folder of its own:
#   run_target.sh [--fresh] TARGET CORPUS WORK [libFuzzer options...]
# New inputs go to WORK/new (never into the committed corpus), crashing inputs to WORK/crashes/.
# --fresh empties WORK first, so that a bounded run repeats itself exactly. The exit status is
# the target's: non-zero when it found a crash, a leak or undefined behaviour.
set -euo pipefail

fresh=0
if [[ "${1:-}" == --fresh ]]; then
  fresh=1
  shift
fi
if [[ $# -lt 3 ]]; then
  echo "usage: run_target.sh [--fresh] TARGET CORPUS WORK [libFuzzer options...]" >&2
  exit 2
fi
target=$1 corpus=$2 work=$3
shift 3
[[ -d "$corpus" ]] || { echo "no corpus folder $corpus" >&2; exit 2; }
if [[ $fresh == 1 ]]; then rm -rf "$work"; fi
mkdir -p "$work/new" "$work/crashes"
exec "$target" -artifact_prefix="$work/crashes/" -print_final_stats=1 "$@" "$work/new" "$corpus"

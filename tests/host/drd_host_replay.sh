#!/bin/bash
# The two-thread replay under valgrind's race detector: a short pass logged with loghost and
# recorded, then replayed to LAS under DRD, where the converting thread hands rows to the row
# thread, that one blocks to the disk thread, and the disk thread asks the sync thread for syncs
# on the way. The pass is long enough for each of those hand-overs to happen more than once at
# the end and on the way (20,001 depths: three blocks of rows, about 3 MiB of LAS), and short
# enough for a 2-core machine. The replay must write the rows the log wrote.
#
# drd_host_replay.sh LOGHOST CALIBR WORK DETECTOR...  (the detector's command and its options)
set -euo pipefail
loghost=$1 calibr=$2 work=$3
shift 3

rm -rf "$work"
mkdir -p "$work/config" "$work/data" "$work/home"
cd "$work"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" HOME="$work/home" QT_QPA_PLATFORM=offscreen

"$calibr" register > /dev/null
"$calibr" set "КЛ-58-Р" 1 1.25 31 1.18 31 1.2 32 1.25 32 > /dev/null
"$loghost" log --from 1000 --to 1200 --step 0.01 --record pass.tlm --las logged.las > /dev/null
"$@" "$loghost" replay pass.tlm --las replayed.las > /dev/null

rows() { sed -n '/^~A/,$p' "$1"; }
if ! cmp -s <(rows logged.las) <(rows replayed.las); then
    echo "the replay under the race detector wrote other rows than the log" >&2
    exit 1
fi
echo "replayed $(($(rows replayed.las | wc -l) - 1)) rows under the race detector"

#!/usr/bin/env bash
# The main job on a simulated instrument, from nothing to a finished log: registers the stand-in
# calibration library, calibrates a simulated "КЛ-58-Р" in two rings (checked in the rings after
# the save: certificate.pdf, its text printed), logs a simulated well and leaves caliper.las,
# caliper.png and caliper.pdf (and the raw telemetry, caliper.tlm) in the demo folder, with the
# summary printed. Settings and the calibration store live in that folder too, never in the
# user's own.
#
#   DEMO_DIR   the folder of the job (default: demo/ in the project)
#   BUILD_DIR  the build whose programs run (default: build/ in the project)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
DEMO_DIR="${DEMO_DIR:-$ROOT/demo}"
NUMBER=1207           # the simulated tool's serial number, its instrument number
RING1_MM=200          # radii of the two calibration rings
RING2_MM=100
FROM_M=950            # the logged interval: gauge hole, then washouts, an oval and a ledge
TO_M=1400

for program in loghost calibr; do
  if [ ! -x "$BUILD_DIR/bin/$program" ]; then
    echo "demo: $BUILD_DIR/bin/$program is missing: build first (make build)" >&2
    exit 1
  fi
done

mkdir -p "$DEMO_DIR"
DEMO_DIR="$(cd "$DEMO_DIR" && pwd)"
export XDG_CONFIG_HOME="$DEMO_DIR/config"
export XDG_DATA_HOME="$DEMO_DIR/data"
export XDG_RUNTIME_DIR="$DEMO_DIR/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
cd "$DEMO_DIR"

echo "== 1. the calibration library, registered for this job only"
"$BUILD_DIR/bin/calibr" register

echo
echo "== 2. field calibration of simulated tool $NUMBER in rings of $RING1_MM and $RING2_MM mm"
"$BUILD_DIR/bin/loghost" calibrate --number "$NUMBER" --ring1 "$RING1_MM" --ring2 "$RING2_MM" \
  --certificate certificate.pdf

echo
echo "== 3. logging the simulated well from $FROM_M to $TO_M m"
"$BUILD_DIR/bin/loghost" log --number "$NUMBER" --from "$FROM_M" --to "$TO_M" \
  --well "Скважина 1 (симуляция)" --field "Учебное" \
  --company "Учебная геофизика" --location "Куст 4" \
  --las caliper.las --png caliper.png --pdf caliper.pdf --record caliper.tlm

echo
echo "== done: $DEMO_DIR/caliper.las, caliper.png, caliper.pdf and certificate.pdf"
echo "   (caliper.tlm is the raw telemetry: 'loghost replay caliper.tlm' converts it again)"

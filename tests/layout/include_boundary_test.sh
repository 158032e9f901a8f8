#!/bin/bash
# The host, what a host writes and reads, and the simulated instrument reach the driver only
# through include/ (the host boundary, the command protocol, the calibration library's client):
# none of their files includes a header of the driver's own folders. The one exception is the
# pure frame conversion, which hostio/ and simulator/ may include. Usage: include_boundary_test.sh SOURCE_DIR
set -u
cd "$1" || exit 1

CLIENTS=(host hostio simulator)
DRIVER_FOLDERS='driver|link|measure|calib|res'
for folder in "${CLIENTS[@]}"; do
    [ -d "$folder" ] || { echo "no folder $folder in $1: nothing to check"; exit 1; }
done

includes=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](\\./)?($DRIVER_FOLDERS)/" "${CLIENTS[@]}")
if [ $? -gt 1 ]; then
    echo "grep could not read the sources"
    exit 1
fi
forbidden=$(printf '%s\n' "$includes" |
    grep -vE '^(hostio|simulator)/[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"measure/frame_converter\.h"' |
    grep -v '^$')
if [ -n "$forbidden" ]; then
    echo "These files include the driver's internals; take what they need from include/ instead"
    echo "(kl58r/tool_protocol.h for command codes, mode words and ARM_COUNT, calibr/calib_client.h"
    echo "for the calibration library):"
    printf '%s\n' "$forbidden"
    exit 1
fi
echo "host/, hostio/ and simulator/ include no header of $DRIVER_FOLDERS other than measure/frame_converter.h (hostio/, simulator/)"

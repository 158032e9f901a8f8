#!/usr/bin/env bash
# Every picture the guides show is committed in docs/images/ as a PNG, and each one comes from a
# rendering the test suite makes (the list of `make docs-images`), so a refresh keeps them current.
#   guide_images_test.sh SOURCE_DIR
set -euo pipefail
SOURCE="$1"; bad=0
made="$(sed -n '/^DOC_IMAGES = /,/[^\\]$/p' "$SOURCE/Makefile" | tr ' \\' '\n\n' | sed -n 's/.*:\(.*\.png\)$/\1/p; /^[^:]*\.png$/p')"
for image in $(grep -ohE '\(images/[^)]+\.png\)' "$SOURCE"/docs/*.md | tr -d '()' | sort -u); do
  name="${image#images/}"
  if ! head -c 8 "$SOURCE/docs/$image" 2>/dev/null | grep -q PNG; then echo "docs/$image is no PNG"; bad=1; fi
  if ! grep -qx "$name" <<<"$made"; then echo "docs/$image is made by no test (not in DOC_IMAGES)"; bad=1; fi
done
[ "$bad" = 0 ] && echo "every picture of the guides is a committed rendering of the test suite"
exit "$bad"

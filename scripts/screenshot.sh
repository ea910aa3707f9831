#!/usr/bin/env bash
# Starts Tolvane under a virtual X server (Xvfb) in a temporary prefix and saves pictures of
# its main window and of its start-up picture.
#
#   scripts/screenshot.sh [build-dir] [output.png]
#
# Defaults: build-dir "build", output "<build-dir>/screenshots/main-window.png"; the start-up
# picture goes beside it as "main-window-startup.png". The prefix gets a settings file first,
# so the first-run questions do not wait for an answer.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
out="${2:-$build/screenshots/main-window.png}"
program="$build/bin/tolvane"

if [[ ! -x "$program" ]]; then
    echo "screenshot.sh: $program not found; build first (make build)" >&2
    exit 1
fi
command -v xvfb-run >/dev/null || { echo "screenshot.sh: xvfb-run missing (package xvfb)" >&2; exit 1; }

mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/tolvane-shot.XXXXXX")"
trap 'rm -rf "$prefix"' EXIT

bash "$here/scripts/settings-file.sh" "$prefix"

# A few files so the lists are not empty.
mkdir -p "$prefix/drive_c/docs" "$prefix/drive_c/backup"
for f in letter.txt report.doc budget.xls; do echo "sample" > "$prefix/drive_c/docs/$f"; done

TOLVANE_PREFIX="$prefix" TOLVANE_SCREENSHOT="$out" \
    xvfb-run -a -s "-screen 0 1024x768x24" "$program"
echo "main window:      $out"
echo "start-up picture: ${out%.png}-startup.png"
echo "restore panels:   ${out%.png}-zip.png, -lzh.png, -arj.png"

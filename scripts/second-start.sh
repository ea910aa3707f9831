#!/usr/bin/env bash
# Starts two Tolvanes on one prefix under a virtual X server (Xvfb) with a window manager
# (openbox) and saves three pictures: the first Tolvane running, the message of the second
# start, and the first Tolvane still running after that message was answered (the second has
# ended by then). Ends with status 1 when the second start did not end or the first one did
# not keep running.
#
#   scripts/second-start.sh [build-dir] [output-dir] [server-number]
#
# Defaults: build-dir "build", output-dir "<build-dir>/screenshots", server number: the first
# free one from 50 on. Needs xvfb, openbox, imagemagick (import) and xdotool (scripts/setup.sh).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
outdir="${2:-$build/screenshots}"
server="${3:-}"
program="$build/bin/tolvane"

if [[ "${TOLVANE_SECOND_START_INSIDE:-}" != 1 ]]; then
    [[ -x "$program" ]] || { echo "second-start.sh: $program not found; build first" >&2; exit 1; }
    for tool in xvfb-run openbox import xdotool; do
        command -v "$tool" >/dev/null || { echo "second-start.sh: $tool missing (scripts/setup.sh)" >&2; exit 1; }
    done
    if [[ -z "$server" ]]; then
        server=50
        while [[ -e "/tmp/.X$server-lock" ]]; do server=$((server + 1)); done
    fi
    mkdir -p "$outdir"
    outdir="$(cd "$outdir" && pwd)"
    prefix="$(mktemp -d "${TMPDIR:-/tmp}/tolvane-second.XXXXXX")"
    trap 'rm -rf "$prefix"' EXIT
    bash "$here/scripts/settings-file.sh" "$prefix"
    TOLVANE_SECOND_START_INSIDE=1 TOLVANE_PREFIX="$prefix" \
        xvfb-run -n "$server" -s "-screen 0 1024x768x24" bash "${BASH_SOURCE[0]}" "$build" "$outdir"
    exit $?
fi

# --- inside the virtual X server ---------------------------------------------------------------

shot() { import -window root "$outdir/second-start-$1.png"; echo "picture: $outdir/second-start-$1.png"; }

# Waits (at most 20 s) until process $1 shows a window; prints its first visible window.
visible_window() {
    for _ in $(seq 200); do
        if w="$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1)" && [[ -n "$w" ]]; then
            echo "$w"
            return 0
        fi
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

openbox >/dev/null 2>&1 &
wm=$!
first=""
trap 'kill $first $wm 2>/dev/null || true' EXIT
sleep 1

"$program" >/dev/null 2>&1 &
first=$!
visible_window "$first" >/dev/null || { echo "second-start.sh: the first Tolvane did not come up" >&2; exit 1; }
sleep 1
shot 1-first

"$program" >/dev/null 2>&1 &
second=$!
box="$(visible_window "$second")" || { echo "second-start.sh: the second start showed no message" >&2; exit 1; }
sleep 1
shot 2-message
xdotool windowactivate --sync "$box" key Return 2>/dev/null || true
status=0
wait "$second" || status=$?
echo "second start ended with status $status"
sleep 1
shot 3-first-still-running
if ! kill -0 "$first" 2>/dev/null; then
    echo "second-start.sh: the first Tolvane did not keep running" >&2
    exit 1
fi
echo "the first Tolvane keeps running"
[[ "$status" -ne 0 ]] || { echo "second-start.sh: the second start did not end as refused" >&2; exit 1; }

#!/usr/bin/env bash
# Starts Tolvane under a virtual X server (Xvfb) in a temporary prefix and saves pictures of
# its main window and of its start-up picture.
#
#   scripts/screenshot.sh [build-dir] [output.png]
#   scripts/screenshot.sh --desktop :N [build-dir] [output-dir]
#
# Defaults: build-dir "build", output "<build-dir>/screenshots/main-window.png"; the start-up
# picture goes beside it as "main-window-startup.png", the restore panels, the file manager and
# "View ZIP file" (an archive made with zip, listed by PKUNZIP) as "main-window-<what>.png". The
# prefix gets a settings file first, so the first-run questions do not wait for an answer. The
# comment editor, the system information and the about box go beside it as "-editor.png" (its
# "Save ZIP comment" as "-editor-save.png"), "-systeminfo.png", "-about.png".
# SCREENSHOT_DISPLAY=N runs the virtual X server on display :N instead of the first free one.
#
# --desktop runs a real session on display :N with a window manager (openbox) and photographs
# the whole screen, frames included, while xdotool works the program as a user would: the
# start-up picture over the main window, covered by another program and brought back by a click
# on the main window; the main window; Enter typed in "ZIP-comment text-file"; the frame of
# "Advanced functions:" and what its minimise button does; "ZIP => EXE" and "Zelkora" opened from
# the Operation menu, a source file clicked in each. What the desktop was told about each
# window (type, owner, frame hints, stacking) goes into "<output-dir>/windows.txt".
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
desktop=""
if [[ "${1:-}" == "--desktop" ]]; then
    desktop="${2:?--desktop needs a display such as :94}"
    shift 2
fi
build="${1:-$here/build}"
out="${2:-$build/screenshots/main-window.png}"
program="$build/bin/tolvane"
[[ -n "$desktop" ]] && out="${2:-$build/screenshots/desktop}"

if [[ ! -x "$program" ]]; then
    echo "screenshot.sh: $program not found; build first (make build)" >&2
    exit 1
fi
command -v xvfb-run >/dev/null || { echo "screenshot.sh: xvfb-run missing (package xvfb)" >&2; exit 1; }

prefix="$(mktemp -d "${TMPDIR:-/tmp}/tolvane-shot.XXXXXX")"
trap 'rm -rf "$prefix"' EXIT

bash "$here/scripts/settings-file.sh" "$prefix"

# A few files so the lists are not empty.
mkdir -p "$prefix/drive_c/docs" "$prefix/drive_c/backup"
for f in letter.txt report.doc budget.xls; do echo "sample" > "$prefix/drive_c/docs/$f"; done
# An archive in the root of C:, where "ZIP => EXE" and "Zelkora" open and which "View ZIP file"
# lists (the backup panel's destination is c:\ at start), and a self-extractor made of it.
if command -v zip >/dev/null; then
    mkdir -p "$prefix/drive_c/docs/notes"
    echo "read me" > "$prefix/drive_c/docs/notes/readme"
    (cd "$prefix/drive_c/docs" && zip -q -X -r ../docs.zip letter.txt report.doc budget.xls notes)
    cat /usr/bin/unzipsfx "$prefix/drive_c/docs.zip" > "$prefix/drive_c/docs.exe" 2>/dev/null || true
    export TOLVANE_SCREENSHOT_ZIP=docs.zip
fi

if [[ -z "$desktop" ]]; then
    mkdir -p "$(dirname "$out")"
    out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
    display=(-a)
    [[ -n "${SCREENSHOT_DISPLAY:-}" ]] && display=(-n "${SCREENSHOT_DISPLAY#:}")
    TOLVANE_PREFIX="$prefix" TOLVANE_SCREENSHOT="$out" \
        xvfb-run "${display[@]}" -s "-screen 0 1024x768x24" "$program"
    echo "main window:      $out"
    echo "start-up picture: ${out%.png}-startup.png"
    echo "restore panels:   ${out%.png}-zip.png, -lzh.png, -arj.png"
    echo "tool windows:     ${out%.png}-editor.png, -editor-save.png, -systeminfo.png, -about.png"
    echo "file manager:     ${out%.png}-filemanager.png"
    echo "View ZIP file:    ${out%.png}-viewzip.png"
    exit 0
fi

# ---- a real desktop session --------------------------------------------------------------------
for tool in Xvfb openbox xdotool xprop import xterm; do
    command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool missing (scripts/setup.sh)" >&2; exit 1; }
done
mkdir -p "$out"
out="$(cd "$out" && pwd)"
export DISPLAY="$desktop"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$prefix"
}
trap cleanup EXIT

start() {   # start <command...>: runs it in the background and remembers its process
    "$@" >/dev/null 2>&1 &
    pids=("$!" "${pids[@]}")
}
shot() {    # shot <name> <what it shows>
    import -window root "$out/$1.png"
    echo "$1.png: $2" >> "$out/shots.txt"
}
describe() {   # describe <heading>: what the desktop knows of each window, bottom to top
    {
        echo "== $1"
        echo "active: $(xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*$')"
        for w in $(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*'); do
            echo "$w $(xprop -id "$w" WM_NAME WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE _MOTIF_WM_HINTS \
                       _NET_WM_ALLOWED_ACTIONS _NET_WM_STATE | tr '\n' ' ')"
        done
    } >> "$out/windows.txt"
}
active_name() { xdotool getactivewindow getwindowname 2>/dev/null || true; }

rm -f "$out"/*.png "$out/windows.txt" "$out/shots.txt"
start Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp
for _ in $(seq 50); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
start openbox
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

TOLVANE_PREFIX="$prefix" start "$program"
main=$(xdotool search --sync --name '^Tolvane v3.0$' | head -1)
sleep 1.5
describe "start-up"
shot 01-startup "the start-up picture over the disabled main window (active: $(active_name))"

# Another program opens over the main window, as the help program can at the first start.
start xterm -fn fixed -geometry 100x40+150+100 -T "Another program"
sleep 1.5
shot 02-covered "another program in front of the main window and its picture"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + WIDTH - 6)) $((Y + HEIGHT / 2)) click 1   # the main window's visible edge
sleep 1
describe "main window clicked"
shot 03-startup-raised "after a click on the main window: the picture in front again (active: $(active_name))"

# A click on the picture closes it.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
sleep 1
shot 04-main-window "the main window after the picture: its frame; no default button"

# "Add ZIP &comment" opens "ZIP-comment text-file" with the focus in its pattern field.
xdotool key alt+c
sleep 1
xdotool key ctrl+a type '*.doc'
xdotool key Return
sleep 1
describe "Enter in the comment dialog"
shot 05-comment-enter "\"ZIP-comment text-file\" after typing *.doc and Enter (active: $(active_name))"
xdotool key Escape
sleep 0.7

# "&Advanced": a dialog that only moves and closes. Its frame, then its minimise button.
xdotool key alt+a
sleep 1
adv=$(xdotool getactivewindow)
describe "Advanced functions"
shot 06-advanced "\"Advanced functions:\" (caption ZIP) and its frame (active: $(active_name))"
# The title bar lies above the client area: its buttons close, maximise, minimise from the right.
x=$(xwininfo -id "$adv" | awk '/Absolute upper-left X/ {print $NF}')
y=$(xwininfo -id "$adv" | awk '/Absolute upper-left Y/ {print $NF}')
w=$(xwininfo -id "$adv" | awk '/Width:/ {print $NF}')
top=$(xprop -id "$adv" _NET_FRAME_EXTENTS | awk -F', ' '{print $3}')
echo "Advanced functions: client area at $x,$y, $w wide, title bar $top high" >> "$out/windows.txt"
xdotool mousemove $((x + w - 42)) $((y - top / 2)) click 1
sleep 1
describe "Advanced functions minimised by the desktop"
shot 07-advanced-minimised "after the desktop minimised \"Advanced functions:\" (active: $(active_name))"
xdotool key alt+o   # its "&OK" closes it
sleep 0.7
shot 08-back "back in the main window (active: $(active_name))"

# Operation / "ZIP <=> &EXE" and "&Zelkora": each dialog over the disabled main window, the first
# file of its source list clicked (the list lies in the left frame, below the directory list).
click_source() {   # click_source <window>: the first entry of the source file list
    local x y
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $NF}')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $NF}')
    echo "source list click of $1 at $((x + 30)),$((y + 190))" >> "$out/windows.txt"
    xdotool mousemove $((x + 30)) $((y + 190)) click 1
    sleep 0.7
}
open_tool() {   # open_tool <key> <caption>: the Operation menu's entry; prints the dialog's window
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    sleep 0.5
    xdotool key alt+o "$1"
    for _ in $(seq 50); do
        w=$(xdotool search --name "^$2\$" 2>/dev/null | head -1 || true)
        [[ -n "$w" ]] && { sleep 1; echo "$w"; return; }
        sleep 0.1
    done
    echo "screenshot.sh: \"$2\" did not open" >&2
    return 1
}
dlg=$(open_tool e 'ZIP => EXE')
click_source "$dlg"
describe "ZIP => EXE"
shot 09-zip2exe "\"ZIP => EXE\" with a source file clicked (active: $(active_name))"
xdotool key Escape
sleep 0.8
dlg=$(open_tool z Zelkora)
click_source "$dlg"
describe "Zelkora"
shot 10-zelkora "\"Zelkora\" with a source file clicked (active: $(active_name))"
xdotool key Escape
sleep 0.8
echo "pictures and notes in $out"

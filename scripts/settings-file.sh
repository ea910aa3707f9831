#!/usr/bin/env bash
# Writes a complete settings file into a prefix, so the first-run questions do not wait for an
# answer: 23 lines, CR LF, the defaults with the help line shown.
#
#   scripts/settings-file.sh <prefix>
set -euo pipefail
prefix="$1"
mkdir -p "$prefix/drive_c/windows"
{
    printf 'Tolvane v3.0\r\n'
    for _ in 1 2 3 4 5 6; do printf 'c:\\\r\n'; done
    printf 'c:\r\n'
    printf ' 3 \r\n 0 \r\n 1 \r\n'
    for v in Notepad.exe Notepad.exe PBrush.exe Notepad.exe Notepad.exe Notepad.exe \
             Notepad.exe Notepad.exe '£$@' Winhelp.exe Mplayer.exe; do
        printf '%s\r\n' "$v"
    done
    printf 'internal\r\n'
} > "$prefix/drive_c/windows/tolvane.ini"

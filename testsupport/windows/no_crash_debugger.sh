#!/usr/bin/env bash
# Names no debugger for crashes in the Wine prefix $WINEPREFIX: an unhandled exception then ends
# the program at once with its code (0xC0000005 exits as 5) instead of starting winedbg, which
# holds the program while it reads the debug information and until its crash window is closed.
# Auto stays 1: with 0 Wine asks in a message box whether to debug.
# usage: no_crash_debugger.sh <wine64 command...>
set -euo pipefail
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
"$@" reg add "$key" /v Debugger /t REG_SZ /d "" /f >/dev/null
"$@" reg add "$key" /v Auto /t REG_SZ /d 1 /f >/dev/null

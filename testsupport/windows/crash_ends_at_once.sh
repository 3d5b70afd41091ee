#!/usr/bin/env bash
# A program that crashes in the test prefix ends with the exception's code, and no debugger
# attaches to it (winedbg would print its register dump and backtrace, and hold the program).
# usage: crash_ends_at_once.sh <prefix> <DLL folders> <crashing program.exe>
set -uo pipefail
output=$(bash "$(dirname "$0")/run_under_wine.sh" "$@" 2>&1)
code=$?
echo "$output"
if [[ $code -eq 0 ]]; then
  echo "the crashing program exited with 0" >&2
  exit 1
fi
if grep -qE '^(Register dump|Backtrace):' <<<"$output"; then
  echo "a debugger attached to the crashing program" >&2
  exit 1
fi
echo "ended with exit code $code, no debugger"

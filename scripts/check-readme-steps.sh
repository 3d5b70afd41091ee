#!/usr/bin/env bash
# Follows the README's "Trying it" sections in a fresh clone of HEAD, as a newcomer would: first
# what run.sh does (its build, then the program, which stays open), then each command block of
# those sections in order, pasted as written, and each line of them that begins with "Close the
# program" (the reader closes the open program there).
# A program that runs until stopped is started in the background and must print what the README
# says it prints: the analysis service its address and an answer to a request, the HW2 simulator
# its `ready` line, hmoor-sim the path of its terminal. The desktop program runs offscreen and
# unattended (its login cancelled) until its main window is up; a program the README starts is
# then closed, and starting one while another is still open fails the check, as it fails the
# reader (the second only says the program is already running).
# Everything runs in a network and mount namespace of its own (only loopback, a private /tmp),
# so the README's fixed port and socket path meet nothing else on this computer.
#   scripts/check-readme-steps.sh [--keep] [--without-program]
# --keep leaves the clone for a look. --without-program (CI, whose time is short) configures the
# tree as run.sh does but leaves out the optimised build of the desktop program: the program's
# steps are then only checked to be valid shell that starts the program run.sh starts, and to come
# after the program run.sh left open was closed.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
keep=no
program=yes
for argument in "$@"; do
  case "$argument" in
    --keep) keep=yes ;;
    --without-program) program=no ;;
    *) echo "unknown argument: $argument" >&2; exit 2 ;;
  esac
done

if [ -z "${README_STEPS_INSIDE:-}" ]; then
  # Outside /tmp, which the namespace replaces.
  mkdir -p "$repo/build"
  work=$(mktemp -d -p "$repo/build" readme-steps.XXXXXX)
  if [ "$keep" = no ]; then
    trap 'rm -rf "$work"' EXIT
  fi
  git clone -q "$repo" "$work/clone"
  echo "fresh clone of $(git -C "$repo" rev-parse --short HEAD) in $work/clone"
  # Inside the namespace this user is root; its files are still this user's outside.
  status=0
  # The work folder stays in sight when it lies under the /tmp that the namespace replaces: held
  # open before the mount, then bound back at its own path.
  README_STEPS_INSIDE=1 README_STEPS_WORK="$work" README_STEPS_PROGRAM=$program unshare --map-root-user --net --mount \
    bash -c 'exec 3<"$1" && mount -t tmpfs tmpfs /tmp && mkdir -p "$1" && mount --no-canonicalize --bind /proc/self/fd/3 "$1" &&
             exec 3<&- && ip link set lo up && exec bash "$1/clone/scripts/check-readme-steps.sh"' bash "$work" ||
    status=$?
  [ "$keep" = yes ] && echo "the clone stays in $work/clone"
  exit "$status"
fi

# From here on: inside the namespace, in the clone.
cd "$(dirname "$0")/.."
work=$README_STEPS_WORK
logs="$work/logs"
mkdir -p "$logs"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset ZEREDIRA_HOME ZEREDIRA_MANIFEST HW2_SIMULATOR_SOCKET HMOORDRV_PORTS
background=()
stop_background() {
  local pid
  for pid in "${background[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_background EXIT

fail() {
  echo "README step failed: $*" >&2
  exit 1
}

# Waits up to a minute for a line matching a pattern in a log, while the program lives.
wait_for_line() {
  local log=$1 pattern=$2 pid=$3
  for _ in $(seq 600); do
    grep -Eq -- "$pattern" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -Eq -- "$pattern" "$log"
}

# The command blocks (lines indented by four spaces) of the sections whose heading begins with
# "### Trying it", one command a line, a blank line after each block; a line of their text that
# begins with "Close the program" comes as the step "close-program".
readme_blocks() {
  awk '
    /^#/ { inside = ($0 ~ /^### Trying it/); if (block) print ""; block = 0; next }
    inside && /^    [^ ]/ { sub(/^    /, ""); print; block = 1; next }
    inside && block { print ""; block = 0 }
    inside && /^Close the program/ { print "close-program" }
  ' README.md
}

# What the README says a program prints: the first `...` of the section that starts with a word.
readme_says() {
  grep -o "\`$1[^\`]*\`" README.md | head -1 | tr -d '`'
}

soap_check_version() {
  python3 - "$1" <<'EOF'
import sys, urllib.request
body = ('<?xml version="1.0" encoding="UTF-8"?>'
        '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
        'xmlns:a="http://zeredira.havelmoor.example/Tollmere/Account/ws"><s:Body>'
        '<a:checkVersion><clientProduct>Uploader</clientProduct><clientVersion>3.1.2.0</clientVersion>'
        '</a:checkVersion></s:Body></s:Envelope>')
request = urllib.request.Request(sys.argv[1] + "AccountService", body.encode(),
                                 {"Content-Type": "text/xml; charset=utf-8", "SOAPAction": '""'})
answer = urllib.request.urlopen(request, timeout=30).read().decode()
if "checkVersionResponse" not in answer:
    sys.exit("no checkVersionResponse in: " + answer[:400])
print("the service answered checkVersion")
EOF
}

# The desktop program open as the reader left it: its process, or "unbuilt" with
# --without-program (run.sh would have started it), or "" when none is open.
open_program=""

# Starts the desktop program offscreen, with the test UI script plugin (built here, installed
# nowhere) answering every message box and cancelling the login, and waits for its main window;
# its process becomes open_program.
start_program() {
  local command=$1 log=$2 pid
  cmake --build --preset run --target zeredira_uiscript >/dev/null
  QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$PWD/build/run/testsupport/plugins" \
    QT_QPA_GENERIC_PLUGINS=zeredirauiscript ZEREDIRA_UI_SCRIPT_BOXES=answer ZEREDIRA_UI_SCRIPT_LOGIN=cancel \
    bash -c "$command" >"$log" 2>&1 &
  pid=$!
  background+=("$pid")
  wait_for_line "$log" '^Main window:' "$pid" || { cat "$log" >&2; fail "'$command' did not reach its main window"; }
  open_program=$pid
}

# Closes the open desktop program, which must end in order.
close_program() {
  [ -n "$open_program" ] || fail "the README closes the program where none is open"
  if [ "$open_program" != unbuilt ]; then
    kill -TERM "$open_program"
    local status=0
    wait "$open_program" || status=$?
    [ "$status" -eq 0 ] || fail "the program ended with status $status when closed"
  fi
  open_program=""
}

# A program is started as `bash -c COMMAND`, which bash replaces with the program itself (one
# simple command, its environment assignments included), so that $! is the program.
run_command() {
  local command=$1 log pid
  log="$logs/step$((++step_number)).log"
  echo "\$ $command"
  case "$command" in
    cmake\ *)
      bash -c "$command" >"$log" 2>&1 || { tail -30 "$log" >&2; fail "$command"; }
      ;;
    *bin/analysis-service\ *)
      bash -c "$command" >"$log" 2>&1 &
      pid=$!
      background+=("$pid")
      wait_for_line "$log" '^Analysis service at http' "$pid" || { cat "$log" >&2; fail "$command printed no address"; }
      head -1 "$log"
      soap_check_version "$(sed -n 's/^Analysis service at \(http[^ ]*\) .*/\1/p' "$log")" ||
        fail "the service did not answer"
      ;;
    *bin/hw2-simulator\ *)
      local ready
      ready=$(readme_says 'ready ')
      [ -n "$ready" ] || fail "the README does not say what hw2-simulator prints"
      bash -c "$command" >"$log" 2>&1 &
      pid=$!
      background+=("$pid")
      wait_for_line "$log" "^ready " "$pid" || { cat "$log" >&2; fail "$command printed no ready line"; }
      [ "$(grep '^ready ' "$log")" = "$ready" ] ||
        fail "hw2-simulator printed '$(grep '^ready ' "$log")', the README says '$ready'"
      echo "$ready"
      ;;
    *hmoor-sim*)
      bash -c "$command" >"$log" 2>&1 &
      pid=$!
      background+=("$pid")
      wait_for_line "$log" '.' "$pid" || fail "$command printed nothing"
      local path
      path=$(head -1 "$log")
      [ -c "$path" ] || fail "hmoor-sim's first line '$path' is not a terminal"
      echo "$path"
      ;;
    close-program)
      close_program
      echo "(the reader closes the program)"
      ;;
    *bin/uploader*)
      local started
      started=$(sed -n 's/^exec "$PWD\/\([^"]*\)".*/\1/p' scripts/run.sh)
      [[ $command == *" $started"* || $command == "$started"* ]] ||
        fail "'$command' does not start $started, the program run.sh builds and starts"
      if [ "$README_STEPS_PROGRAM" = no ]; then
        bash -n -c "$command" || fail "'$command' is not valid shell"
        [ -z "$open_program" ] ||
          fail "'$command' starts the program while the one run.sh started is still open: it would only say it is already running"
        echo "(not started: the program is not built with --without-program; it is the one run.sh starts)"
        return
      fi
      start_program "$command" "$log"
      close_program
      echo "the program (offscreen) reached its main window and ended when closed"
      ;;
    *)
      fail "no check for '$command': teach scripts/check-readme-steps.sh what it prints"
      ;;
  esac
}

step_number=0
began=$(date +%s)
# What run.sh builds before it starts the program (its installation of packages and the start
# itself are left out: CI has the packages, and the program is started by a step below).
while IFS= read -r command; do
  if [ "$README_STEPS_PROGRAM" = no ] && [[ $command == "cmake --build"* ]]; then
    continue
  fi
  run_command "$command"
done < <(grep -E '^cmake ' scripts/run.sh)
echo "run.sh's build took $(($(date +%s) - began)) s"
# run.sh then starts the program, which the reader leaves open for the steps below.
if [ "$README_STEPS_PROGRAM" = no ]; then
  open_program=unbuilt
else
  start_program "$(sed -n 's/^exec "$PWD\/\([^"]*\)".*/\1/p' scripts/run.sh)" "$logs/run.log"
  echo "run.sh's program is open (offscreen)"
fi

blocks=0
while IFS= read -r command; do
  if [ -z "$command" ]; then
    blocks=$((blocks + 1))
    continue
  fi
  run_command "$command"
done < <(readme_blocks)
[ "$blocks" -ge 3 ] || fail "found only $blocks command blocks under the README's \"Trying it\" headings"
echo "the README's $blocks \"Trying it\" command blocks work in a fresh clone ($(($(date +%s) - began)) s)"

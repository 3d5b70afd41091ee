#!/usr/bin/env bash
# install-browser-host.sh is all or nothing: a run that fails part-way leaves no path behind (nor
# its staging folder) and says why, and --uninstall after a good install leaves nothing either.
# Runs with HOME, XDG_CONFIG_HOME unset and TMPDIR in a temporary folder of its own.
#   install_browser_host_test.sh BUILD_DIR   (a tree with the target havelmoor_plugin_host built)
set -euo pipefail
build_dir=${1:?usage: $0 BUILD_DIR}
script="$(cd "$(dirname "$0")/.." && pwd)/install-browser-host.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" TMPDIR="$work/tmp"
unset XDG_CONFIG_HOME
mkdir "$HOME" "$TMPDIR"
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Every path below HOME and TMPDIR, one a line.
paths() {
  (cd "$work" && find home tmp -mindepth 1 | sort)
}

install_host() {
  bash "$script" --build-dir "$build_dir" --no-build "$@"
}

# 1. Firefox's folder cannot be made (a plain file stands at ~/.mozilla): the install stops after
#    the host's files and the Chromium registration are in place, and must take them back.
echo "not a folder" >"$HOME/.mozilla"
before=$(paths)
status=0
install_host >"$work/out.txt" 2>&1 || status=$?
after=$(paths)
if [ "$status" -eq 0 ]; then
  fail "the install succeeded with ~/.mozilla a plain file"
fi
if [ "$after" != "$before" ]; then
  fail "the failed install left paths behind:"
  diff <(echo "$before") <(echo "$after") | sed -n 's/^> /  /p' >&2
fi
if ! grep -q "install failed while making the folder $HOME/.mozilla" "$work/out.txt"; then
  fail "the failed install did not say why:"
  sed 's/^/  /' "$work/out.txt" >&2
fi

# 2. Once the obstacle is gone the install succeeds and registers the host with both browsers;
#    --uninstall then leaves nothing, folders included. A second install replaces the first.
rm "$HOME/.mozilla"
for installs in 1 2; do
  for _ in $(seq "$installs"); do
    install_host >"$work/out.txt" 2>&1 || { fail "install $installs failed:"; sed 's/^/  /' "$work/out.txt" >&2; }
  done
  for manifest in .config/chromium/NativeMessagingHosts .mozilla/native-messaging-hosts; do
    if [ ! -f "$HOME/$manifest/com.havelmoor.zeredira_plugin.json" ]; then
      fail "after $installs install(s) the host is not registered in ~/$manifest"
    fi
  done
  bash "$script" --uninstall >"$work/out.txt" 2>&1 || { fail "uninstall failed:"; sed 's/^/  /' "$work/out.txt" >&2; }
  left=$(paths)
  if [ -n "$left" ]; then
    fail "--uninstall after $installs install(s) left:"
    sed 's/^/  /' <<<"$left" >&2
  fi
done

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "a failed install left nothing; install and --uninstall leave nothing"

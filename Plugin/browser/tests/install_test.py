#!/usr/bin/env python3
"""Installs the browser hosting into a temporary home with the project's script, checks what the
browsers will read, runs the installed host, and checks that uninstalling removes exactly what
the install added. An install that cannot finish must leave nothing behind (its staging folder
included) and say why; the install after the obstacle is gone is then as exact as any other.

usage: install_test.py SCRIPT BUILD_DIR EXTENSION_MANIFEST ALLOWED_ORIGIN
"""
import base64
import hashlib
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../testsupport/python"))
from case_table import run_table  # noqa: E402
from native_frames import frame, read_frames  # noqa: E402

SCRIPT, BUILD_DIR, EXTENSION_MANIFEST, ORIGIN = sys.argv[1:5]
HOST_NAME = "com.havelmoor.zeredira_plugin"

with open(EXTENSION_MANIFEST, encoding="utf-8") as f:
    SOURCE_MANIFEST = json.load(f)
# Chromium's id of an extension with a key: its SHA-256, the first 32 hex digits as letters a-p.
CHROMIUM_ID = "".join(chr(ord("a") + int(c, 16))
                      for c in hashlib.sha256(base64.b64decode(SOURCE_MANIFEST["key"])).hexdigest()[:32])
FIREFOX_ID = SOURCE_MANIFEST["browser_specific_settings"]["gecko"]["id"]


def snapshot(root):
    """Every folder and file under root, with the files' contents."""
    tree = {}
    for folder, dirs, files in os.walk(root):
        tree[os.path.relpath(folder, root) + "/"] = None
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                tree[os.path.relpath(path, root)] = f.read()
    return tree


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def run_host(path):
    """Opens a page in the installed host; the answer is its ready message when it loaded the
    plug-in library and driver installed beside it. Its log goes to a folder of its own."""
    env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
    with tempfile.TemporaryDirectory() as own:
        env.update(HOME=own, ZEREDIRA_PLUGIN_DATA_HOME=own, HW2_SIMULATOR_SOCKET=os.path.join(own, "none.sock"))
        done = subprocess.run([path], input=frame({"type": "open", "origin": ORIGIN}), stdout=subprocess.PIPE,
                              env=env, timeout=60)
    answers = read_frames(done.stdout)
    return answers[0] if answers else None


def check_install(home, prefix, config_home):
    problems = []
    host_path = os.path.join(prefix, "lib", "havelmoor-plugin", "havelmoor-plugin-host")
    manifests = {
        "chromium": (os.path.join(config_home, "chromium", "NativeMessagingHosts", HOST_NAME + ".json"),
                     "allowed_origins", [f"chrome-extension://{CHROMIUM_ID}/"]),
        "firefox": (os.path.join(home, ".mozilla", "native-messaging-hosts", HOST_NAME + ".json"),
                    "allowed_extensions", [FIREFOX_ID]),
    }
    for browser, (path, key, allowed) in manifests.items():
        if not os.path.isfile(path):
            problems.append(f"no {browser} host manifest at {path}")
            continue
        with open(path, encoding="utf-8") as f:
            manifest = json.load(f)
        expected = {"name": HOST_NAME, "description": "Havelmoor Zeredira Plugin", "path": host_path,
                    "type": "stdio", key: allowed}
        if manifest != expected:
            problems.append(f"{browser} host manifest {manifest}, expected {expected}")
    if not os.access(host_path, os.X_OK):
        problems.append(f"no executable host at {host_path}")
    else:
        answer = run_host(host_path)
        if not answer or answer.get("type") != "ready" or answer.get("version") != SOURCE_MANIFEST["version"]:
            problems.append(f"the installed host answered {answer}")
    extension = os.path.join(prefix, "share", "havelmoor-plugin", "extension")
    source = os.path.dirname(EXTENSION_MANIFEST)
    if snapshot(extension) != snapshot(source):
        problems.append(f"the extension at {extension} differs from {source}")
    return problems


def install(home, prefix, env, *extra, wrap=lambda args: args):
    args = ["bash", SCRIPT, "--build-dir", BUILD_DIR, "--no-build", *extra]
    if prefix != os.path.join(home, ".local"):
        args += ["--prefix", prefix]
    return subprocess.run(wrap(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)


def prepare_existing(home):
    # Another program's host manifests and files under the same folders stay as they are.
    write(os.path.join(home, ".config", "chromium", "NativeMessagingHosts", "org.other.json"), "{}")
    write(os.path.join(home, ".mozilla", "native-messaging-hosts", "org.other.json"), "{}")
    write(os.path.join(home, ".local", "lib", "other", "libother.so"), "other")
    write(os.path.join(home, ".local", "share", "applications", "other.desktop"), "[Desktop Entry]")


class MozillaFile:
    """A plain file where Firefox's folder goes: the install fails at its last folder, after the
    host's files and the Chromium registration are in place."""

    def place(self, home, config_home):
        write(os.path.join(home, ".mozilla"), "not a folder")

    def remove(self, home, config_home):
        os.remove(os.path.join(home, ".mozilla"))

    def wrap(self, args, home, config_home):
        return args

    def message(self, home, config_home):
        return f"install failed while making the folder {home}/.mozilla"


class ReadOnlyChromium:
    """Chromium's folder cannot be written: the install fails after the host's files. The folder is
    mounted read-only in a user and mount namespace of the install's own, which holds for root as
    for anyone (a mode of 555 would not stop root)."""

    def place(self, home, config_home):
        os.makedirs(os.path.join(config_home, "chromium"))

    def remove(self, home, config_home):
        pass

    def wrap(self, args, home, config_home):
        folder = os.path.join(config_home, "chromium")
        return ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" && shift && exec "$@"',
                "sh", folder, *args]

    def message(self, home, config_home):
        return f"install failed while making the folder {config_home}/chromium/NativeMessagingHosts"


# (name, set up the home before, prefix inside the home or None for the default, XDG_CONFIG_HOME
#  inside the home or None, number of installs before the one uninstall, an obstacle that makes a
#  first install fail or None)
CASES = [
    ("empty home, default prefix", lambda home: None, None, None, 1, None),
    ("home with other programs' files", prepare_existing, None, None, 1, None),
    ("own prefix and config folder", prepare_existing, "opt/zeredira", "settings", 1, None),
    ("installed twice", prepare_existing, None, None, 2, None),
    ("~/.mozilla a plain file, empty home", lambda home: None, None, None, 1, MozillaFile()),
    ("~/.mozilla a plain file, own prefix and config folder", lambda home: None, "opt/zeredira", "settings", 1,
     MozillaFile()),
    ("Chromium's folder read-only", lambda home: None, None, None, 1, ReadOnlyChromium()),
]


def failed_install(home, prefix, env, root, obstacle, config_home):
    """Installs with the obstacle in place: the run must fail, say why and leave the tree as it
    was; then the obstacle goes."""
    obstacle.place(home, config_home)
    before = snapshot(root)
    done = install(home, prefix, env, wrap=lambda args: obstacle.wrap(args, home, config_home))
    output = done.stdout.decode(errors="replace")
    problems = []
    if done.returncode == 0:
        problems.append("the install succeeded despite the obstacle")
    if obstacle.message(home, config_home) not in output:
        problems.append(f"the failed install did not say why: {output}")
    after = snapshot(root)
    left = sorted(set(after) - set(before))
    if left or after != before:
        problems.append(f"the failed install left {left}")
    obstacle.remove(home, config_home)
    return problems


def run_case(name, prepare, prefix_name, config_name, installs, obstacle):
    with tempfile.TemporaryDirectory() as root:
        home = os.path.join(root, "home")
        os.makedirs(home)
        prepare(home)
        prefix = os.path.join(home, prefix_name) if prefix_name else os.path.join(home, ".local")
        config_home = os.path.join(home, config_name) if config_name else os.path.join(home, ".config")
        # The script's staging folder goes below root too, so that one left behind shows.
        os.makedirs(os.path.join(root, "tmp"))
        env = dict(os.environ, HOME=home, TMPDIR=os.path.join(root, "tmp"))
        env.pop("XDG_CONFIG_HOME", None)
        if config_name:
            env["XDG_CONFIG_HOME"] = config_home
        problems = []
        if obstacle:
            problems += failed_install(home, prefix, env, root, obstacle, config_home)
        before = snapshot(root)
        for _ in range(installs):
            done = install(home, prefix, env)
            if done.returncode != 0:
                return [f"{name}: install failed: {done.stdout.decode(errors='replace')}"]
        problems += check_install(home, prefix, config_home)
        done = install(home, prefix, env, "--uninstall")
        if done.returncode != 0:
            problems.append(f"uninstall failed: {done.stdout.decode(errors='replace')}")
        after = snapshot(root)
        added = sorted(set(after) - set(before))
        removed = sorted(set(before) - set(after))
        changed = sorted(k for k in set(before) & set(after) if before[k] != after[k])
        if added or removed or changed:
            problems.append(f"after uninstall: left {added}, removed {removed}, changed {changed}")
        if install(home, prefix, env, "--uninstall").returncode == 0:
            problems.append("a second uninstall reported success")
        return [f"{name}: {p}" for p in problems]


run_table(CASES, run_case)

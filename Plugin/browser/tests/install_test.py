#!/usr/bin/env python3
"""Installs the browser hosting into a temporary home with the project's script, checks what the
browsers will read, runs the installed host, and checks that uninstalling removes exactly what
the install added. An install that cannot finish must leave nothing behind (its staging folder
included) and say why; the install after the obstacle is gone is then as exact as any other. A
re-install that fails at any step, or is interrupted at any change it makes, leaves the previous
install whole (or, interrupted after the new one was complete, the new one), path by path with
modes and contents, and nothing of its own; its message names the step and its exit status says
which install stands. An uninstall likewise removes the install whole or, failed or interrupted,
nothing.

usage: install_test.py SCRIPT BUILD_DIR EXTENSION_MANIFEST ALLOWED_ORIGIN [TABLE]
TABLE: "installs" (the default: installs, uninstalls and re-installs that meet an obstacle) or
"steps" (re-installs and uninstalls failed or interrupted at their changes, one by one)
"""
import base64
import functools
import hashlib
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../testsupport/python"))
from case_table import run_table  # noqa: E402
from native_frames import frame, read_frames  # noqa: E402

SCRIPT, BUILD_DIR, EXTENSION_MANIFEST, ORIGIN = sys.argv[1:5]
TABLE = sys.argv[5] if len(sys.argv) > 5 else "installs"
HOST_NAME = "com.havelmoor.zeredira_plugin"

with open(EXTENSION_MANIFEST, encoding="utf-8") as f:
    SOURCE_MANIFEST = json.load(f)
# Chromium's id of an extension with a key: its SHA-256, the first 32 hex digits as letters a-p.
CHROMIUM_ID = "".join(chr(ord("a") + int(c, 16))
                      for c in hashlib.sha256(base64.b64decode(SOURCE_MANIFEST["key"])).hexdigest()[:32])
FIREFOX_ID = SOURCE_MANIFEST["browser_specific_settings"]["gecko"]["id"]


def snapshot(root):
    """Every folder, file and link under root, with its mode and the file's contents or the link's
    target."""
    tree = {}
    for folder, dirs, files in os.walk(root):
        tree[os.path.relpath(folder, root) + "/"] = stat.S_IMODE(os.lstat(folder).st_mode)
        for name in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            path = os.path.join(folder, name)
            mode = os.lstat(path).st_mode
            if stat.S_ISLNK(mode):
                tree[os.path.relpath(path, root)] = ("link", os.readlink(path))
            else:
                with open(path, "rb") as f:
                    tree[os.path.relpath(path, root)] = (stat.S_IMODE(mode), f.read())
    return tree


def differences(before, after):
    """The paths added, removed and changed between two snapshots."""
    return (sorted(set(after) - set(before)), sorted(set(before) - set(after)),
            sorted(k for k in set(before) & set(after) if before[k] != after[k]))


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
    # The manifests name the prefix's folder itself, however the prefix was written.
    host_path = os.path.join(os.path.realpath(prefix), "lib", "havelmoor-plugin", "havelmoor-plugin-host")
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


def install(home, prefix, env, *extra, wrap=lambda args: args, build_dir=BUILD_DIR):
    args = ["bash", SCRIPT, "--build-dir", build_dir, "--no-build", *extra]
    if prefix != os.path.join(home, ".local"):
        args += ["--prefix", prefix]
    return subprocess.run(wrap(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)


def prepare_existing(home):
    # Another program's host manifests and files under the same folders stay as they are.
    write(os.path.join(home, ".config", "chromium", "NativeMessagingHosts", "org.other.json"), "{}")
    write(os.path.join(home, ".mozilla", "native-messaging-hosts", "org.other.json"), "{}")
    write(os.path.join(home, ".local", "lib", "other", "libother.so"), "other")
    write(os.path.join(home, ".local", "share", "applications", "other.desktop"), "[Desktop Entry]")


def linked_prefix(home):
    # opt/link names the folder opt/zeredira.
    os.makedirs(os.path.join(home, "opt", "zeredira"))
    os.symlink("zeredira", os.path.join(home, "opt", "link"))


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
    """Chromium's folder cannot be written: the install fails after the host's files (the folder
    mounted read-only)."""

    def place(self, home, config_home):
        os.makedirs(os.path.join(config_home, "chromium"))

    def remove(self, home, config_home):
        pass

    def wrap(self, args, home, config_home):
        return read_only_mount(os.path.join(config_home, "chromium"))(args)

    def message(self, home, config_home):
        return f"install failed while making the folder {config_home}/chromium/NativeMessagingHosts"


# (name, set up the home before, prefix inside the home or None for the default, XDG_CONFIG_HOME
#  inside the home or None, number of installs before the one uninstall, an obstacle that makes a
#  first install fail or None[, the same prefix by another name for every run after the first install])
CASES = [
    ("empty home, default prefix", lambda home: None, None, None, 1, None),
    ("home with other programs' files", prepare_existing, None, None, 1, None),
    ("own prefix and config folder", prepare_existing, "opt/zeredira", "settings", 1, None),
    ("installed twice", prepare_existing, None, None, 2, None),
    ("~/.mozilla a plain file, empty home", lambda home: None, None, None, 1, MozillaFile()),
    ("~/.mozilla a plain file, own prefix and config folder", lambda home: None, "opt/zeredira", "settings", 1,
     MozillaFile()),
    ("Chromium's folder read-only", lambda home: None, None, None, 1, ReadOnlyChromium()),
    ("uninstalled with the prefix written with /./", prepare_existing, "opt/zeredira", None, 1, None,
     "opt/./zeredira"),
    ("installed through a link to the prefix, uninstalled by its real path", linked_prefix, "opt/link", None, 1,
     None, "opt/zeredira"),
    ("installed by the prefix's real path, uninstalled through a link", linked_prefix, "opt/zeredira", None, 1,
     None, "opt/link"),
    ("installed again with the prefix written with /./", prepare_existing, "opt/zeredira", None, 2, None,
     "opt/./zeredira"),
    ("installed through a link to the prefix, again by its real path", linked_prefix, "opt/link", None, 2, None,
     "opt/zeredira"),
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


def run_case(name, prepare, prefix_name, config_name, installs, obstacle, other_name=None):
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
        for run in range(installs):
            if run and other_name:
                prefix = os.path.join(home, other_name)
            done = install(home, prefix, env)
            if done.returncode != 0:
                return [f"{name}: install failed: {done.stdout.decode(errors='replace')}"]
        problems += check_install(home, prefix, config_home)
        if other_name:
            prefix = os.path.join(home, other_name)
        done = install(home, prefix, env, "--uninstall")
        if done.returncode != 0:
            problems.append(f"uninstall failed: {done.stdout.decode(errors='replace')}")
        added, removed, changed = differences(before, snapshot(root))
        if added or removed or changed:
            problems.append(f"after uninstall: left {added}, removed {removed}, changed {changed}")
        if install(home, prefix, env, "--uninstall").returncode == 0:
            problems.append("a second uninstall reported success")
        return [f"{name}: {p}" for p in problems]


def install_both(home, second_installs=1):
    """Installs with the default prefix, then (once or more) with another one, which takes the
    registrations over: the second prefix, and what failed or None."""
    second = os.path.join(home.home, "opt", "zeredira")
    for prefix in [home.prefix] + [second] * second_installs:
        done = install(home.home, prefix, home.env)
        if done.returncode != 0:
            return second, f"install into {prefix} failed: {done.stdout.decode(errors='replace')}"
    return second, None


def two_prefixes(name):
    """Installs with the default prefix, then with another one, whose host manifests take the place
    of the first's; uninstalling the first removes its own files and leaves the second registered
    and whole."""
    with tempfile.TemporaryDirectory() as root:
        home = Home(root)
        second, failed = install_both(home)
        if failed:
            return [f"{name}: {failed}"]
        with open(home.record, encoding="utf-8") as f:
            first_files = [line.split(" ", 1)[1] for line in f.read().splitlines()
                           if line.startswith(f"f {home.prefix}/")]
        done = install(home.home, home.prefix, home.env, "--uninstall")
        output = done.stdout.decode(errors="replace")
        problems = [] if done.returncode == 0 else [f"uninstall failed: {output}"]
        left = [path for path in first_files if os.path.lexists(path)]
        if left:
            problems.append(f"the uninstalled prefix left {left}")
        for path in registrations(home.home).values():
            if f"kept {path}: it registers {host_of(second)}, not this install's {host_of(home.prefix)}" not in output:
                problems.append(f"the uninstall did not say why it kept {path}: {output!r}")
        problems += check_install(home.home, second, os.path.join(home.home, ".config"))
        return [f"{name}: {p}" for p in problems]


def registrations(home):
    """Where each browser reads the host's registration in the home (XDG_CONFIG_HOME unset)."""
    return {"chromium": os.path.join(home, ".config", "chromium", "NativeMessagingHosts", HOST_NAME + ".json"),
            "firefox": os.path.join(home, ".mozilla", "native-messaging-hosts", HOST_NAME + ".json")}


def host_of(prefix):
    return os.path.join(prefix, "lib", "havelmoor-plugin", "havelmoor-plugin-host")


def another_extension_allowed(manifest):
    for key in ("allowed_origins", "allowed_extensions"):
        if key in manifest:
            manifest[key].append("another@example" if key == "allowed_extensions" else "chrome-extension://x/")
    return json.dumps(manifest, indent=4, sort_keys=True)


def slashes_escaped(manifest):
    # JSON may write "/" as "\/" in any text: the path names the same host.
    return json.dumps(manifest).replace("/", "\\/")


def edit_registration(browser, edit, home):
    """The user edits a registration after the install; it still names the installed host, so
    uninstalling removes it too, and says so."""
    path = registrations(home.home)[browser]
    with open(path, encoding="utf-8") as f:
        manifest = json.load(f)
    write(path, edit(manifest))
    return f"removed {path} though it was changed since the install: it registers this install's host"


def last_prefix_uninstalled(name, second_installs, second_as="opt/zeredira"):
    """Installs with the default prefix, then with another one (once, or installed again), which
    takes the registrations over; uninstalling the second (by the name it was installed with, or
    another name of the same folder) registers the first again (it stays installed and usable),
    and uninstalling the first then leaves the home as it was."""
    with tempfile.TemporaryDirectory() as root:
        home = Home(root)
        before = snapshot(root)
        second, failed = install_both(home, second_installs)
        if failed:
            return [f"{name}: {failed}"]
        done = install(home.home, os.path.join(home.home, second_as), home.env, "--uninstall")
        output = done.stdout.decode(errors="replace")
        problems = [] if done.returncode == 0 else [f"uninstall of the second failed: {output}"]
        if os.path.lexists(second + "/lib") or os.path.lexists(second + "/share"):
            problems.append(f"the second install left files in {second}")
        for path in registrations(home.home).values():
            if f"registered again the install whose registration this one had replaced: {path} names " \
                    f"{host_of(home.prefix)}" not in output:
                problems.append(f"the uninstall did not say that {path} names the first install again: {output!r}")
        problems += check_install(home.home, home.prefix, os.path.join(home.home, ".config"))
        done = install(home.home, home.prefix, home.env, "--uninstall")
        if done.returncode != 0:
            problems.append(f"uninstall of the first failed: {done.stdout.decode(errors='replace')}")
        problems += compare("after both uninstalls", before, snapshot(root))
        return [f"{name}: {p}" for p in problems]


def delete_own_host(home):
    os.remove(host_of(home.prefix))


def restore_lines_naming_itself(home):
    # Restore lines as if the install had taken the registrations over from itself.
    with open(home.record, "a", encoding="utf-8") as f:
        for browser in ("chromium", "firefox"):
            copy = os.path.join(home.prefix, "share", "havelmoor-plugin", "native-messaging-hosts", browser)
            f.write(f"r {browser} {copy}/{HOST_NAME}.json\n")


def install_failure(home, prefix):
    """Installs into the prefix: what failed, or None."""
    done = install(home.home, prefix, home.env)
    return None if done.returncode == 0 else f"install into {prefix} failed: {done.stdout.decode(errors='replace')}"


def uninstalled_after(name, change, uninstall_as=".local"):
    """Installs, changes the install by hand (the change gives what the uninstall must say, or
    None), and uninstalls with the prefix written as given: the registrations naming the install's
    host go like the rest, and the home is as it was before the install."""
    with tempfile.TemporaryDirectory() as root:
        home = Home(root)
        before = snapshot(root)
        failed = install_failure(home, home.prefix)
        if failed:
            return [f"{name}: {failed}"]
        message = change(home)
        done = install(home.home, os.path.join(home.home, uninstall_as), home.env, "--uninstall")
        output = done.stdout.decode(errors="replace")
        problems = compare("after uninstall", before, snapshot(root))
        if done.returncode != 0 or "kept" in output or "registered again" in output or \
                (message and message not in output):
            problems.append(f"exit status {done.returncode}, message {output!r}")
        return [f"{name}: {p}" for p in problems]


def first_host_removed(name):
    """Installs with the default prefix, then with another one, which takes the registrations over;
    the first install's host is then deleted by hand. Uninstalling the second registers nothing in
    its place, as a registration naming no host would only fail in the browser, and leaves the
    first install as it was, without its registrations."""
    with tempfile.TemporaryDirectory() as root:
        home = Home(root)
        done = install(home.home, home.prefix, home.env)
        if done.returncode != 0:
            return [f"{name}: install failed: {done.stdout.decode(errors='replace')}"]
        os.remove(host_of(home.prefix))
        unregistered = {os.path.relpath(path, root) for path in registrations(home.home).values()}
        want = {path: entry for path, entry in snapshot(root).items() if path not in unregistered}
        second = os.path.join(home.home, "opt", "zeredira")
        done = install(home.home, second, home.env)
        if done.returncode != 0:
            return [f"{name}: install into {second} failed: {done.stdout.decode(errors='replace')}"]
        done = install(home.home, second, home.env, "--uninstall")
        output = done.stdout.decode(errors="replace")
        problems = compare("after the uninstall", want, snapshot(root))
        if done.returncode != 0 or "registered again" in output:
            problems.append(f"exit status {done.returncode}, message {output!r}")
        return [f"{name}: {p}" for p in problems]


def uninstall_meets_read_only_folder(name, browser):
    """Installs, then uninstalls with a browser's registration folder read-only: the uninstall
    cannot remove that registration, so it removes nothing, says why and exits 1; once the folder
    can be written, the uninstall leaves the home as it was before the install."""
    with tempfile.TemporaryDirectory() as root:
        home = Home(root)
        before = snapshot(root)
        failed = install_failure(home, home.prefix)
        if failed:
            return [f"{name}: {failed}"]
        installed = snapshot(root)
        registration = registrations(home.home)[browser]
        done = install(home.home, home.prefix, home.env, "--uninstall",
                       wrap=read_only_mount(os.path.dirname(registration)))
        output = done.stdout.decode(errors="replace")
        problems = compare("after the failed uninstall", installed, snapshot(root))
        if done.returncode != 1 or f"uninstall failed while removing {registration}; the install is as it was" \
                not in output or "uninstalled" in output:
            problems.append(f"exit status {done.returncode}, message {output!r}")
        done = install(home.home, home.prefix, home.env, "--uninstall")
        problems += compare("after the uninstall", before, snapshot(root))
        if done.returncode != 0:
            problems.append(f"the uninstall after the obstacle failed: {done.stdout.decode(errors='replace')}")
        return [f"{name}: {p}" for p in problems]


def link_and_host_deleted(name):
    """Installs through a link to the prefix, then deletes the host and the link: uninstalling by
    the prefix's real path removes the registrations naming that host and every file of the
    install."""
    with tempfile.TemporaryDirectory() as root:
        home = Home(root)
        linked_prefix(home.home)
        link, real = os.path.join(home.home, "opt", "link"), os.path.join(home.home, "opt", "zeredira")
        want = {path: entry for path, entry in snapshot(root).items() if path != os.path.relpath(link, root)}
        failed = install_failure(home, link)
        if failed:
            return [f"{name}: {failed}"]
        os.remove(host_of(real))
        os.remove(link)
        done = install(home.home, real, home.env, "--uninstall")
        output = done.stdout.decode(errors="replace")
        problems = compare("after the uninstall", want, snapshot(root))
        if done.returncode != 0 or "kept" in output:
            problems.append(f"exit status {done.returncode}, message {output!r}")
        return [f"{name}: {p}" for p in problems]


class Home:
    """A temporary home (and the folder the script stages in) holding a previous install that differs
    from a new one in every file's contents, in a file the new one does not have and in a
    folder only that file used."""

    EXTRA = os.path.join("lib", "havelmoor-plugin", "previous", "only-in-the-previous-install")

    def __init__(self, root):
        self.root = root
        self.home = os.path.join(root, "home")
        self.prefix = os.path.join(self.home, ".local")
        self.record = os.path.join(self.prefix, "share", "havelmoor-plugin", "installed-files")
        os.makedirs(self.home)
        os.makedirs(os.path.join(root, "tmp"))
        self.env = dict(os.environ, HOME=self.home, TMPDIR=os.path.join(root, "tmp"))
        self.env.pop("XDG_CONFIG_HOME", None)

    def make_previous(self):
        """Turns the whole install in place into the previous one."""
        with open(self.record, encoding="utf-8") as f:
            lines = f.read().splitlines()
        for line in lines:
            kind, path = line.split(" ", 1)
            if kind == "f" and path != self.record and not os.path.islink(path):
                with open(path, "wb") as f:
                    f.write(b"previous " + path.encode())
        extra = os.path.join(self.prefix, self.EXTRA)
        write(extra, "previous")
        with open(self.record, "w", encoding="utf-8") as f:
            f.write("\n".join(lines + [f"d {os.path.dirname(extra)}", f"f {extra}"]) + "\n")


def restore(root, tree):
    """Makes the tree under root exactly the snapshot again, whatever a run left there."""
    for name in os.listdir(root):
        path = os.path.join(root, name)
        if os.path.isdir(path) and not os.path.islink(path):
            for folder, dirs, _ in os.walk(path):
                for d in dirs:
                    os.chmod(os.path.join(folder, d), 0o700)
            shutil.rmtree(path)
        else:
            os.remove(path)
    folders = sorted(p for p in tree if p.endswith("/"))
    for folder in folders:
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    for path, entry in tree.items():
        if path.endswith("/"):
            continue
        if entry[0] == "link":
            os.symlink(entry[1], os.path.join(root, path))
        else:
            with open(os.path.join(root, path), "wb") as f:
                f.write(entry[1])
            os.chmod(os.path.join(root, path), entry[0])
    for folder in reversed(folders):
        os.chmod(os.path.join(root, folder), tree[folder])


def reinstall_states(home):
    """Installs, makes that the previous install, and installs again: the snapshots of the previous
    install and of the new one, or problems."""
    done = install(home.home, home.prefix, home.env)
    if done.returncode != 0:
        return None, None, [f"the first install failed: {done.stdout.decode(errors='replace')}"]
    home.make_previous()
    previous = snapshot(home.root)
    done = install(home.home, home.prefix, home.env)
    if done.returncode != 0:
        return None, None, [f"the re-install failed: {done.stdout.decode(errors='replace')}"]
    new = snapshot(home.root)
    extra = os.path.join("home", ".local", Home.EXTRA)
    problems = [] if extra in previous and extra not in new else ["the re-install kept a file it no longer has"]
    home.make_previous()
    if snapshot(home.root) != previous:
        problems.append("the previous install cannot be made again")
    return previous, new, problems


def compare(name, want, got):
    added, removed, changed = differences(want, got)
    if added or removed or changed:
        return [f"{name}: added {added}, removed {removed}, changed {changed}"]
    return []


class ObstacleInTheWay:
    """A re-install that meets an obstacle in the file system at one step."""

    def __init__(self, place, wrap=None):
        self.place, self.wrap = place, wrap

    def run(self, home, previous, new):
        env = dict(home.env)
        step, build_dir = self.place(home, env)
        # The previous install with the obstacle.
        before = snapshot(home.root)
        wrap = self.wrap(home) if self.wrap else (lambda args: args)
        done = install(home.home, home.prefix, env, wrap=wrap, build_dir=build_dir)
        output = done.stdout.decode(errors="replace")
        problems = compare("after the failed re-install", before, snapshot(home.root))
        if done.returncode != 1:
            problems.append(f"exit status {done.returncode}, expected 1: {output}")
        if f"install failed while {step}; the previous install is as it was" not in output:
            problems.append(f"the failed re-install did not name the step {step!r}: {output}")
        return problems


def plain_file_as_staging_folder(home, env):
    env["TMPDIR"] = os.path.join(home.root, "tmp", "plain")
    write(env["TMPDIR"], "not a folder")
    return "making the staging folder", BUILD_DIR


def build_without_install_rules(home, env):
    # The host is there, but the build tree has nothing to install.
    build = os.path.join(home.root, "tmp", "build")
    os.makedirs(os.path.join(build, "lib"))
    shutil.copy(os.path.join(BUILD_DIR, "lib", "havelmoor-plugin-host"), os.path.join(build, "lib"))
    return "staging the files (cmake --install)", build


def config_folder_a_plain_file(home, env):
    env["XDG_CONFIG_HOME"] = os.path.join(home.home, "settings")
    write(env["XDG_CONFIG_HOME"], "not a folder")
    return f"making the folder {env['XDG_CONFIG_HOME']}", BUILD_DIR


def read_only_firefox_folder(home, env):
    return f"copying {home.home}/.mozilla/native-messaging-hosts/{HOST_NAME}.json", BUILD_DIR


def read_only_mount(folder):
    """Runs a command with the folder mounted read-only in a user and mount namespace of its own,
    which holds for root as for anyone (a mode of 555 would not stop root)."""
    return lambda args: ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                         'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" && shift && exec "$@"',
                         "sh", folder, *args]


def mounted_read_only(home):
    return read_only_mount(os.path.join(home.home, ".mozilla", "native-messaging-hosts"))


class Sweep:
    """A run swept change by change: the script's arguments, what each command that changes files
    is called in the message of a failure at it (the steps it may be), and what that message says
    of the state left."""

    def __init__(self, action, args, steps, kept):
        self.action, self.args, self.steps, self.kept = action, args, steps, kept

    def names_step(self, command, output):
        return any(f"{self.action} failed while {step}" in output for step in self.steps[command])


REINSTALL = Sweep("install", [], {
    "mktemp": ["making the staging folder"], "cmake": ["staging the files (cmake --install)"],
    "mkdir": ["making the folder"], "cp": ["copying"], "ln": ["keeping the previous"], "mv": ["putting"]},
    "the previous install is as it was")
# Uninstalling the second of two installs, which registers the first again.
UNINSTALL = Sweep("uninstall", ["--uninstall"], {
    "mktemp": ["listing what to remove"], "mv": ["removing", "registering again"], "cp": ["registering again"]},
    "the install is as it was")
# A stand-in placed first in PATH for each command of the script that changes files. It counts the
# calls of all stand-ins; at call STEP_AT it fails, or sends a signal to the script (whose process
# id is in STEP_PID) and then runs the command or ends by the same signal, as a process of a
# terminal's foreground group does.
STAND_IN = """#!/bin/sh
n=$(($(cat "$STEP_COUNT") + 1))
echo "$n" >"$STEP_COUNT"
echo "$n ${0##*/}" >>"$STEP_LOG"
if [ "$n" = "$STEP_AT" ]; then
  case "$STEP_ACTION" in
    fail) echo "${0##*/}: failed by the test" >&2; exit 1 ;;
    *-run) kill -s "${STEP_ACTION%-run}" "$(cat "$STEP_PID")" ;;
    *-die) kill -s "${STEP_ACTION%-die}" "$(cat "$STEP_PID")"; kill -s "${STEP_ACTION%-die}" $$ ;;
  esac
fi
PATH=$REAL_PATH exec "${0##*/}" "$@"
"""


def moments(calls):
    """The first, a middle and the last call of each command, as (number of the call, command)."""
    chosen = set()
    for command in set(calls):
        numbers = [i for i, c in enumerate(calls, 1) if c == command]
        chosen.update({numbers[0], numbers[len(numbers) // 2], numbers[-1]})
    return [(at, calls[at - 1]) for at in sorted(chosen)]


class StandIns:
    """A re-install whose Nth change of the file system fails or is interrupted."""

    def __init__(self, commands):
        self.folder = tempfile.mkdtemp()
        for command in commands:
            with open(os.path.join(self.folder, command), "w", encoding="utf-8") as f:
                f.write(STAND_IN)
            os.chmod(os.path.join(self.folder, command), 0o755)

    def run(self, home, at, action, args=()):
        count, log, pid = (os.path.join(self.folder, name) for name in ("count", "log", "pid"))
        write(count, "0")
        write(log, "")
        env = dict(home.env, PATH=self.folder + os.pathsep + os.environ["PATH"], REAL_PATH=os.environ["PATH"],
                   STEP_COUNT=count, STEP_LOG=log, STEP_PID=pid, STEP_AT=str(at), STEP_ACTION=action)
        # The script's process id is written before it starts.
        done = install(home.home, home.prefix, env, *args,
                       wrap=lambda command: ["sh", "-c", 'echo $$ >"$0" && exec "$@"', pid, *command])
        with open(log, encoding="utf-8") as f:
            calls = [line.split(" ", 1)[1] for line in f.read().splitlines()]
        return done, calls

    def remove(self):
        shutil.rmtree(self.folder)


def sweep_failures(home, previous, new, sweep=REINSTALL):
    """Each kind of change the run makes fails in turn, at its first, a middle and its last call:
    what was there before stays whole and the message names the step."""
    stand_ins = StandIns(sweep.steps)
    try:
        _, calls = stand_ins.run(home, 0, "none", sweep.args)
        problems = compare(f"the {sweep.action} through the stand-ins", new, snapshot(home.root))
        restore(home.root, previous)
        if len(calls) <= len(sweep.steps):
            problems.append(f"the {sweep.action} made only these changes: {calls}")
        print(f"failing {len(moments(calls))} of {len(calls)} changes: {moments(calls)}")
        for at, command in moments(calls):
            done, _ = stand_ins.run(home, at, "fail", sweep.args)
            output = done.stdout.decode(errors="replace")
            name = f"{command} (change {at}) failed"
            problems += compare(name, previous, snapshot(home.root))
            if done.returncode != 1 or not sweep.names_step(command, output) or sweep.kept not in output:
                problems.append(f"{name}: exit status {done.returncode}, message {output!r}")
            restore(home.root, previous)
        return problems
    finally:
        stand_ins.remove()


def sweep_interrupts(home, previous, new, sweep=REINSTALL):
    """A signal at the first, a middle and the last change of each kind the run makes (also
    removals), taking turns between SIGINT and SIGTERM and between a command that then completes
    and one that the signal ends: either what was there before or what the run makes stands
    whole, nothing of the run is left, and the exit status says which."""
    stand_ins = StandIns([*sweep.steps, "rm", "rmdir"])
    try:
        _, calls = stand_ins.run(home, 0, "none", sweep.args)
        problems = compare(f"the {sweep.action} through the stand-ins", new, snapshot(home.root))
        restore(home.root, previous)
        actions = ["INT-run", "TERM-die", "TERM-run", "INT-die"]
        print(f"interrupting {len(moments(calls))} of {len(calls)} changes: {moments(calls)}")
        for turn, (at, command) in enumerate(moments(calls)):
            action = actions[turn % len(actions)]
            done, _ = stand_ins.run(home, at, action, sweep.args)
            output = done.stdout.decode(errors="replace")
            name = f"SIG{action} at {command} (change {at})"
            after = snapshot(home.root)
            restore(home.root, previous)
            if after == new and done.returncode == 0:
                continue
            problems += compare(name, previous, after)
            status = 128 + getattr(signal, "SIG" + action.split("-")[0])
            if done.returncode != status or \
                    f"{sweep.action} interrupted (SIG{action.split('-')[0]}) while " not in output:
                problems.append(f"{name}: exit status {done.returncode}, expected {status}, message {output!r}")
        return problems
    finally:
        stand_ins.remove()


# (name, how the re-install is run: with the snapshots of the previous and the new install)
REINSTALL_OBSTACLE_CASES = [
    ("re-install: the staging folder a plain file", ObstacleInTheWay(plain_file_as_staging_folder).run),
    ("re-install: nothing to stage", ObstacleInTheWay(build_without_install_rules).run),
    ("re-install: a new config folder a plain file", ObstacleInTheWay(config_folder_a_plain_file).run),
    ("re-install: Firefox's host folder read-only",
     ObstacleInTheWay(read_only_firefox_folder, mounted_read_only).run),
]
REINSTALL_STEP_CASES = [
    ("re-install: each change fails", sweep_failures),
    ("re-install: interrupted at each change", sweep_interrupts),
]
UNINSTALL_STEP_CASES = [
    ("uninstall: each change fails", functools.partial(sweep_failures, sweep=UNINSTALL)),
    ("uninstall: interrupted at each change", functools.partial(sweep_interrupts, sweep=UNINSTALL)),
]


def run_reinstall_case(name, run):
    with tempfile.TemporaryDirectory() as root:
        home = Home(root)
        previous, new, problems = reinstall_states(home)
        if previous is not None:
            problems += run(home, previous, new)
        return [f"{name}: {p}" for p in problems]


def run_uninstall_case(name, run):
    """Installs with the default prefix, then with another one, which takes the registrations over;
    the run uninstalls the second (home.prefix), from that state to the one a plain uninstall
    leaves."""
    with tempfile.TemporaryDirectory() as root:
        home = Home(root)
        second, failed = install_both(home)
        if failed:
            return [f"{name}: {failed}"]
        home.prefix = second
        installed = snapshot(root)
        done = install(home.home, second, home.env, "--uninstall")
        if done.returncode != 0:
            return [f"{name}: the uninstall failed: {done.stdout.decode(errors='replace')}"]
        uninstalled = snapshot(root)
        restore(root, installed)
        return [f"{name}: {p}" for p in run(home, installed, uninstalled)]


TABLES = {
    "installs": [(run_case, *case) for case in CASES] +
                [(run_reinstall_case, *case) for case in REINSTALL_OBSTACLE_CASES] +
                [(two_prefixes, "two prefixes: uninstalling one leaves the other")] +
                [(uninstalled_after, f"{browser}'s registration edited ({edit.__name__}), then uninstalled",
                  functools.partial(edit_registration, browser, edit))
                 for browser in ("firefox", "chromium") for edit in (another_extension_allowed, slashes_escaped)] +
                [(last_prefix_uninstalled, "two prefixes: uninstalling the last registers the first again", 1),
                 (last_prefix_uninstalled, "two prefixes, the last installed again: uninstalling it registers "
                  "the first again", 2),
                 (last_prefix_uninstalled, "two prefixes, the last uninstalled as opt/./zeredira: the first "
                  "registered again", 1, "opt/./zeredira"),
                 (first_host_removed, "two prefixes, the first's host deleted: uninstalling the last registers "
                  "nothing"),
                 (uninstalled_after, "the host deleted by hand, then uninstalled as ~/./.local", delete_own_host,
                  "./.local"),
                 (uninstalled_after, "restore lines naming the install itself, then uninstalled",
                  restore_lines_naming_itself),
                 (link_and_host_deleted, "installed through a link, the host and the link deleted, then "
                  "uninstalled by the real path")] +
                [(uninstall_meets_read_only_folder, f"uninstalled with {browser}'s registration folder read-only",
                  browser) for browser in ("chromium", "firefox")],
    "steps": [(run_reinstall_case, *case) for case in REINSTALL_STEP_CASES] +
             [(run_uninstall_case, *case) for case in UNINSTALL_STEP_CASES],
}
run_table(TABLES[TABLE], lambda run, *case: run(*case))

#!/usr/bin/env python3
"""The setup program under wine64, one row per run, each in a Wine prefix of its own:

install-start-uninstall      a silent install puts the program's files, the plug-in and the
                             uninstaller in the user's program folder, writes the installation
                             key, the uninstall entry and the Start menu entry and registers the
                             plug-in; the installed program starts to its main window and ends with
                             exit 0; the entry's quiet uninstall ends with exit 0 and leaves only
                             the options (Data) and the proxy password's credential, taking the
                             keys, the entry, the shortcut and the plug-in's registration with it.
upgrade                      a setup of a lower version with one file more installed and its
                             program started, then this one over it: upgraded in place, the
                             dropped file gone, one uninstall entry, the options kept (the upgraded
                             program asks nothing); /REMOVEDATA removes the options and the
                             credential too.
upgrade-into-another-folder  the same upgrade into another folder (/D=): the old installation is
                             gone, its options moved into the new one, and the new one's uninstall
                             removes every key and the registration.
folder-with-data-of-its-own  installed (/D=) into a folder whose Data holds a file of another
                             program and the user's own test.txt: the uninstall with /REMOVEDATA
                             removes the program's options and keeps both files.
uninstall-while-running      while the installed program runs, the entry's quiet uninstall and the
                             setup refuse (exit code 3) and change nothing; once it has ended, the
                             uninstall runs.

usage: setup_wine_test.py <row> <setup.exe> <deploy folder> <ui-script plugin root> <source folder>
                          <makensis> <setup defines file> <options_probe.exe>
"""
import contextlib
import os
import re
import subprocess
import sys
import tempfile
import time

ROW, SETUP, DEPLOY, PLUGINS, SOURCE, MAKENSIS, DEFINES, PROBE = sys.argv[1:9]
sys.path.insert(0, os.path.join(SOURCE, "testsupport", "windows"))
from plugin_registration import ROOTS, expected_keys, registration_keys, registry_under  # noqa: E402
from program_run import (LANGUAGE_BOX, STEPS, exit_code_in, kill_windows_program, program_command,  # noqa: E402
                         program_env)
from wine_harness import Checks, WinePrefix, key_values  # noqa: E402

PRODUCT = "Havelmoor Zeredira"
INSTALL_KEY = r"HKEY_CURRENT_USER\Software\Havelmoor Technologies\Zeredira"
UNINSTALL_ROOT = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall"
UNINSTALL_KEY = UNINSTALL_ROOT + "\\" + PRODUCT
PLUGIN_DLL = "npHavelmoorUploaderPlugin.dll"
# The setup's own files beside the deploy folder's.
SETUP_FILES = {PLUGIN_DLL, "uninstall.exe", "install.ini"}
EXIT_PROGRAM_RUNNING = 3
MAIN_WINDOW = "ui-script: shown FormMain"
# What the options probe stores as the proxy password.
PASSWORD = "pä€ss 日本"
# Files in a Data folder before the install that are not the program's: another program's, and
# the user's own of the name the program's start-up probe writes and removes again.
USERS_DATA_FILES = {"notes.txt": "another program's\n", "test.txt": "the user's own\n"}
# A file of the older setup that this one no longer installs.
RETIRED_FILE = "retired\\retired.txt"


def setup_version():
    with open(DEFINES, encoding="utf-8") as file:
        return re.search(r'!define VERSION "([^"]+)"', file.read()).group(1)


def lower_version(version):
    """The version with its last part above zero lowered by one."""
    parts = [int(p) for p in version.split(".")]
    last = max(i for i, p in enumerate(parts) if p > 0)
    parts[last] -= 1
    return ".".join(map(str, parts))


def relative_files(folder):
    found = set()
    for root, _, files in os.walk(folder):
        found.update(os.path.relpath(os.path.join(root, f), folder).replace(os.sep, "\\") for f in files)
    return found


class Installation:
    """Where the setup puts things in a prefix, in Windows and in Linux terms."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.folder = None  # Windows path, from the installation key

    def unix(self, windows):
        drive, rest = windows.split(":", 1)
        return os.path.join(self.prefix.folder, f"drive_{drive.lower()}", *rest.strip("\\").split("\\"))

    @property
    def unix_folder(self):
        return self.unix(self.folder)

    @property
    def shortcut(self):
        """The Start menu entry in the user's profile, wherever the program is."""
        users = os.path.join(self.prefix.folder, "drive_c", "users")
        profile = next(os.path.join(users, u) for u in os.listdir(users) if u.lower() != "public")
        return os.path.join(profile, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                            f"{PRODUCT}.lnk")

    def key_values(self, key):
        """The values of a key ({name: text}), or None when it is absent."""
        code, output = self.prefix.run("reg", "query", key)
        if code != 0:
            return None
        values = {}
        for line in output.splitlines():
            parts = re.split(r"\s{4}", line.strip(), maxsplit=2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2]
        return values

    def install(self, setup, folder=None):
        """A silent install, into folder (/D=, a path without blanks) when given; its exit code."""
        code, _ = self.prefix.run(setup, "/S", *([f"/D={folder}"] if folder else []), timeout=300)
        values = self.key_values(INSTALL_KEY) or {}
        self.folder = values.get("InstallDirectory", self.folder)
        return code

    def quiet_uninstall(self, *options):
        """Runs the uninstall entry's quiet command, as the system's list of programs does, with
        options before its folder (_?=, which the uninstaller takes only unquoted and last, as a
        batch file passes it); its exit code."""
        command = self.key_values(UNINSTALL_KEY)["QuietUninstallString"]
        command = command.replace(" _?=", "".join(" " + o for o in options) + " _?=")
        batch = os.path.join(self.prefix.folder, "drive_c", "quiet-uninstall.bat")
        with open(batch, "w", encoding="utf-8", newline="\r\n") as file:
            file.write(f"@{command}\n@exit /b %errorlevel%\n")
        code, _ = self.prefix.run("cmd", "/c", r"C:\quiet-uninstall.bat", timeout=300)
        return code

    def uninstall(self, *options, left=()):
        """The quiet uninstall; then waits until the install folder holds only what is left (the
        uninstaller's own file goes once it has ended). Its exit code."""
        code = self.quiet_uninstall(*options)
        deadline = time.monotonic() + 300
        while time.monotonic() < deadline and self.top_level() != set(left):
            time.sleep(0.2)
        return code

    def store_options(self, database="C:\\probe\\havelmoor.ib"):
        """Stores options in database (a new file) and PASSWORD as the proxy password, as the
        program does, through the options probe; its exit code."""
        code, _ = self.prefix.run(PROBE, "write", database, env={"WINEPATH": windows_folder(DEPLOY)})
        return code

    def credential(self):
        """The proxy password in the Credential Manager, "" when there is none."""
        _, output = self.prefix.run(PROBE, "credential", env={"WINEPATH": windows_folder(DEPLOY)})
        return {k: bytes.fromhex(v).decode() for k, v in key_values(output).items()}.get("credential")

    def top_level(self):
        folder = self.unix_folder
        return set(os.listdir(folder)) if os.path.isdir(folder) else set()

    def options(self):
        """The options database's bytes, or None when there is none."""
        path = os.path.join(self.unix_folder, "Data", "havelmoor.ib")
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as file:
            return file.read()

    def program_env(self, steps):
        env = program_env(self.prefix, PLUGINS, self.unix_folder, steps)
        # The installed program keeps its options beside itself, as on a user's machine.
        del env["ZEREDIRA_HOME"]
        return env

    def start_program(self):
        """Runs the installed program to its end; (exit code, standard error)."""
        env = self.program_env(STEPS)
        done = subprocess.run(program_command(os.path.join(self.unix_folder, "uploader.exe"), env), env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        return (exit_code_in(done.stdout.decode("utf-8", "replace"), done.returncode),
                done.stderr.decode("utf-8", "replace"))

    @contextlib.contextmanager
    def running_program(self):
        """The installed program, from its main window on (its login dialog left open) until the
        block ends; then it is killed."""
        with tempfile.TemporaryFile() as errors:
            env = self.program_env("")
            program = subprocess.Popen(program_command(os.path.join(self.unix_folder, "uploader.exe"), env),
                                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
            try:
                while program.poll() is None and MAIN_WINDOW not in read_all(errors):
                    with contextlib.suppress(subprocess.TimeoutExpired):
                        program.wait(timeout=0.2)
                yield program
            finally:
                if program.poll() is None and not kill_windows_program(env, "uploader.exe"):
                    program.kill()
                program.wait()


def windows_folder(path):
    return "Z:" + path.replace("/", "\\")


def read_all(file):
    file.seek(0)
    return file.read().decode("utf-8", "replace")


def check_installed(checks, inst, version, label, folder=None):
    if folder:
        checks.equal(f"{label}: installed in the folder chosen", inst.folder, folder)
    else:
        checks.equal(f"{label}: installed for the user", inst.folder and inst.folder.lower().endswith(
            rf"\appdata\local\programs\{PRODUCT}".lower()), True)
    checks.equal(f"{label}: files", relative_files(inst.unix_folder) - {"Data\\" + f for f in data_files(inst)},
                 relative_files(DEPLOY) | SETUP_FILES)
    checks.equal(f"{label}: installation key", inst.key_values(INSTALL_KEY),
                 {"InstallDirectory": inst.folder, "Version": version})
    record = os.path.join(inst.unix_folder, "install.ini")
    with open(record, encoding="utf-8") if os.path.isfile(record) else contextlib.nullcontext(None) as file:
        checks.equal(f"{label}: program's installation record", file and file.read().splitlines(),
                     ["[General]", "InstallDirectory=" + inst.folder.replace("\\", "/"), "Version=" + version])
    entry = inst.key_values(UNINSTALL_KEY) or {}
    uninstaller = inst.folder + "\\uninstall.exe"
    checks.equal(f"{label}: uninstall entry", {k: entry.get(k) for k in (
        "DisplayName", "DisplayVersion", "UninstallString", "QuietUninstallString", "InstallLocation")},
        {"DisplayName": PRODUCT, "DisplayVersion": version, "UninstallString": f'"{uninstaller}" _?={inst.folder}',
         "QuietUninstallString": f'"{uninstaller}" /S _?={inst.folder}', "InstallLocation": inst.folder})
    with tempfile.TemporaryDirectory() as folder:
        entries = [k for k, v in registry_under(inst.prefix, [UNINSTALL_ROOT], folder).items()
                   if v.get("DisplayName") == PRODUCT]
    checks.equal(f"{label}: uninstall entries", len(entries), 1)
    shortcut = b""
    if os.path.isfile(inst.shortcut):
        with open(inst.shortcut, "rb") as file:
            shortcut = file.read()
    target = inst.folder + "\\uploader.exe"
    checks.equal(f"{label}: Start menu entry starts the program",
                 target.encode("utf-16-le") in shortcut or target.encode("latin-1") in shortcut, True)
    with tempfile.TemporaryDirectory() as folder:
        checks.equal(f"{label}: plug-in registered",
                     registration_keys(registry_under(inst.prefix, ROOTS, folder)),
                     expected_keys(inst.folder + "\\" + PLUGIN_DLL))


def data_files(inst):
    data = os.path.join(inst.unix_folder, "Data")
    return relative_files(data) if os.path.isdir(data) else set()


def check_removed(checks, inst, left, label):
    checks.equal(f"{label}: left in the install folder", inst.top_level(), set(left))
    checks.equal(f"{label}: installation key", inst.key_values(INSTALL_KEY), None)
    checks.equal(f"{label}: maker's key", inst.key_values(r"HKEY_CURRENT_USER\Software\Havelmoor Technologies"), None)
    checks.equal(f"{label}: uninstall entry", inst.key_values(UNINSTALL_KEY), None)
    checks.equal(f"{label}: Start menu entry", os.path.exists(inst.shortcut), False)
    with tempfile.TemporaryDirectory() as folder:
        checks.equal(f"{label}: plug-in's registration",
                     registration_keys(registry_under(inst.prefix, ROOTS, folder)), {})


def check_start(checks, inst, label, asks):
    code, errors = inst.start_program()
    checks.equal(f"{label}: exit code", code, 0)
    checks.equal(f"{label}: main window shown", MAIN_WINDOW in errors, True)
    checks.equal(f"{label}: language asked", LANGUAGE_BOX in errors, asks)
    checks.equal(f"{label}: options beside the program", inst.options() is not None, True)
    if checks.failures:
        print(errors[-6000:])


def install_start_uninstall(checks, inst):
    version = setup_version()
    checks.equal("install: exit code", inst.install(SETUP), 0)
    check_installed(checks, inst, version, "installed")
    check_start(checks, inst, "installed program", asks=True)
    checks.equal("proxy password stored", inst.store_options(), 0)
    checks.equal("uninstall: exit code", inst.uninstall(left={"Data"}), 0)
    check_removed(checks, inst, {"Data"}, "uninstalled")
    checks.equal("uninstalled: options kept", "havelmoor.ib" in data_files(inst), True)
    checks.equal("uninstalled: proxy password kept", inst.credential(), PASSWORD)


def older_setup(work):
    """This setup with a lower version and one file more; (its path, its version)."""
    version = lower_version(setup_version())
    older = os.path.join(work, "older-setup.exe")
    with open(DEFINES, encoding="utf-8") as file:
        files = re.search(r'!define FILES "([^"]+)"', file.read()).group(1)
    with open(files, encoding="utf-8") as file:
        lists = file.read()
    retired = os.path.join(work, "retired.txt")
    with open(retired, "w", encoding="ascii") as file:
        file.write("installed by the older version only\n")
    folder, name = RETIRED_FILE.split("\\")
    lists = lists.replace("!macro InstallProgramFiles\n", "!macro InstallProgramFiles\n"
                          f'  SetOutPath "$INSTDIR\\{folder}"\n  File "{retired}"\n', 1)
    lists = lists.replace("!macro RemoveProgramFiles\n", "!macro RemoveProgramFiles\n"
                          f'  Delete "$INSTDIR\\{RETIRED_FILE}"\n  RMDir "$INSTDIR\\{folder}"\n', 1)
    older_files = os.path.join(work, "older-files.nsh")
    with open(older_files, "w", encoding="utf-8") as file:
        file.write(lists)
    subprocess.run([MAKENSIS, "-V1", f"-DSETUP_DEFINES={DEFINES}", f"-DVERSION={version}", f"-DOUTFILE={older}",
                    f"-DFILES={older_files}", "-DUNCOMPRESSED",
                    os.path.join(SOURCE, "packaging", "windows", "setup.nsi")], check=True)
    return older, version


def install_older(checks, inst, older, older_version):
    checks.equal("older install: exit code", inst.install(older), 0)
    checks.equal("older install: version", (inst.key_values(INSTALL_KEY) or {}).get("Version"), older_version)
    checks.equal("older install: its own file", RETIRED_FILE in relative_files(inst.unix_folder), True)
    check_start(checks, inst, "older program", asks=True)


def upgrade(checks, inst, older, older_version):
    version = setup_version()
    install_older(checks, inst, older, older_version)
    older_folder = inst.folder
    options = inst.options()
    checks.equal("proxy password stored", inst.store_options(), 0)

    checks.equal("upgrade: exit code", inst.install(SETUP), 0)
    checks.equal("upgrade: same folder", inst.folder, older_folder)
    check_installed(checks, inst, version, "upgraded")
    checks.equal("upgrade: options untouched", options is not None and inst.options() == options, True)
    check_start(checks, inst, "upgraded program", asks=False)

    checks.equal("uninstall: exit code", inst.uninstall("/REMOVEDATA"), 0)
    check_removed(checks, inst, set(), "uninstalled with /REMOVEDATA")
    checks.equal("uninstalled with /REMOVEDATA: proxy password", inst.credential(), "")


def upgrade_into_another_folder(checks, inst, older, older_version):
    version = setup_version()
    install_older(checks, inst, older, older_version)
    older_unix = inst.unix_folder
    options = inst.options()

    moved = "C:\\Zeredira-moved"
    checks.equal("upgrade: exit code", inst.install(SETUP, moved), 0)
    checks.equal("upgrade: older folder removed", os.path.exists(older_unix), False)
    check_installed(checks, inst, version, "upgraded", folder=moved)
    checks.equal("upgrade: options moved along", options is not None and inst.options() == options, True)
    check_start(checks, inst, "upgraded program", asks=False)

    checks.equal("uninstall: exit code", inst.uninstall(left={"Data"}), 0)
    check_removed(checks, inst, {"Data"}, "uninstalled")


def folder_with_data_of_its_own(checks, inst):
    version = setup_version()
    shared = "C:\\Shared"
    inst.folder = shared
    data = os.path.join(inst.unix_folder, "Data")
    os.makedirs(data)
    for name, text in USERS_DATA_FILES.items():
        with open(os.path.join(data, name), "w", encoding="ascii") as file:
            file.write(text)
    checks.equal("install: exit code", inst.install(SETUP, shared), 0)
    check_installed(checks, inst, version, "installed", folder=shared)
    # The program does not start beside a Data folder without its options: they are made here.
    checks.equal("options stored", inst.store_options(shared + "\\Data\\havelmoor.ib"), 0)
    checks.equal("options beside the program", inst.options() is not None, True)
    checks.equal("uninstall: exit code", inst.uninstall("/REMOVEDATA", left={"Data"}), 0)
    check_removed(checks, inst, {"Data"}, "uninstalled with /REMOVEDATA")
    checks.equal("uninstalled: Data holds", data_files(inst), set(USERS_DATA_FILES))
    checks.equal("uninstalled: proxy password", inst.credential(), "")


def uninstall_while_running(checks, inst):
    version = setup_version()
    checks.equal("install: exit code", inst.install(SETUP), 0)
    with inst.running_program() as program:
        checks.equal("program running", program.poll(), None)
        before = relative_files(inst.unix_folder)
        checks.equal("quiet uninstall while running: exit code", inst.quiet_uninstall(), EXIT_PROGRAM_RUNNING)
        checks.equal("setup while running: exit code", inst.install(SETUP), EXIT_PROGRAM_RUNNING)
        checks.equal("while running: files unchanged", relative_files(inst.unix_folder), before)
        check_installed(checks, inst, version, "while running")
        checks.equal("program still running", program.poll(), None)
    if checks.failures:
        return
    checks.equal("uninstall after the program ended: exit code", inst.uninstall(left={"Data"}), 0)
    check_removed(checks, inst, {"Data"}, "uninstalled after the program ended")


def main():
    checks = Checks()
    with tempfile.TemporaryDirectory() as work:
        older = older_setup(work) if ROW.startswith("upgrade") else None
        with WinePrefix() as prefix:
            run_row(checks, Installation(prefix), older)
    return checks.finish()


def run_row(checks, inst, older):
    rows = {
        "install-start-uninstall": lambda: install_start_uninstall(checks, inst),
        "upgrade": lambda: upgrade(checks, inst, *older),
        "upgrade-into-another-folder": lambda: upgrade_into_another_folder(checks, inst, *older),
        "folder-with-data-of-its-own": lambda: folder_with_data_of_its_own(checks, inst),
        "uninstall-while-running": lambda: uninstall_while_running(checks, inst),
    }
    if ROW not in rows:
        raise SystemExit(f"unknown row {ROW}")
    rows[ROW]()


if __name__ == "__main__":
    sys.exit(main())

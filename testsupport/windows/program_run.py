"""The Windows program from its deploy folder under wine64, with the ui-script plugin
(testsupport/uiscript/) driving its windows; what the plugin reports arrives on standard error."""
import contextlib
import os
import signal
import sqlite3
import subprocess
import tempfile

from wine_harness import WINE

# The first start's language box, and the steps that take the program to its main window and out.
LANGUAGE_BOX = "Select language"
STEPS = "FormLogin/ButtonCancel;quit:FormMain"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


# The line cmd writes once the program has ended, with the program's own exit code.
EXIT_CODE_LINE = "zeredira-exit-code="


def program_command(exe, env):
    """wine64 running the Windows program exe, in the prefix of env, through a batch file whose
    cmd waits for it and then writes its exit code (EXIT_CODE_LINE): the wine process's own
    status is not the program's, for wineserver kills a Unix process still there about half a
    second after its Windows process ended (SIGKILL, status -9), as a loaded machine sees after a
    normal end."""
    if not exe.isascii():
        raise ValueError(f"the batch file names programs in ASCII only: {exe}")
    handle, batch = tempfile.mkstemp(prefix="zeredira-run-", suffix=".bat",
                                     dir=os.path.join(env["WINEPREFIX"], "drive_c"))
    with os.fdopen(handle, "w", encoding="ascii", newline="\r\n") as file:
        file.write(f'@"{windows_path(exe)}"\n@echo {EXIT_CODE_LINE}%errorlevel%\n')
    return [WINE, "cmd", "/c", "C:\\" + os.path.basename(batch)]


def exit_code_in(output, unix_status):
    """The program's exit code from cmd's line in output; without that line (cmd itself did not
    finish), the wine process's own status."""
    for line in reversed(output.splitlines()):
        if line.startswith(EXIT_CODE_LINE):
            return int(line[len(EXIT_CODE_LINE):].strip())
    return unix_status


def kill_windows_program(env, exe_name):
    """SIGKILLs the Unix processes of the prefix in env that run exe_name; whether there was one."""
    prefix = ("WINEPREFIX=" + env["WINEPREFIX"]).encode()
    killed = False
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as file:
                arguments = file.read().split(b"\0")
            with open(f"/proc/{pid}/environ", "rb") as file:
                environment = file.read().split(b"\0")
        except OSError:
            continue
        if prefix in environment and arguments and arguments[0].lower().endswith(exe_name.lower().encode()):
            with contextlib.suppress(ProcessLookupError):
                os.kill(int(pid), signal.SIGKILL)
                killed = True
    return killed


def program_env(prefix, plugins, home, steps, platform="offscreen"):
    env = dict(prefix.env)
    # Wine hands QT_* variables to Windows programs only from WINEQT_*.
    env.update({
        "WINEQT_QPA_PLATFORM": platform,
        "WINEQT_PLUGIN_PATH": windows_path(plugins),
        "WINEQT_QPA_GENERIC_PLUGINS": "zeredirauiscript",
        "ZEREDIRA_UI_SCRIPT_BOXES": "answer",
        "ZEREDIRA_UI_SCRIPT": steps,
        "ZEREDIRA_HOME": windows_path(home),
    })
    return env


def store_option(database, key, value):
    with contextlib.closing(sqlite3.connect(database)) as connection, connection:
        connection.execute("INSERT OR REPLACE INTO Da_Option (OptionKey, OptionValue) VALUES (?, ?)",
                           (key, value))


def keep_files_in(home, database):
    """Stores a files root folder in home, which the options dialog would otherwise make on the
    program's drive."""
    files = os.path.join(home, "Files")
    os.makedirs(files, exist_ok=True)
    store_option(database, "PersonalFileSystemRootDir", windows_path(files))


def stored_options(database):
    with contextlib.closing(sqlite3.connect(f"file:{database}?mode=ro", uri=True)) as connection:
        return dict(connection.execute("SELECT OptionKey, OptionValue FROM Da_Option"))


class Program:
    """The program started with the given environment; its standard error goes to a file."""

    def __init__(self, deploy, env):
        self.env = env
        self.errors = tempfile.TemporaryFile()
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen(program_command(os.path.join(deploy, "uploader.exe"), env), env=env,
                                        stdin=subprocess.DEVNULL, stdout=self.output, stderr=self.errors)

    def text(self):
        self.errors.seek(0)
        return self.errors.read().decode("utf-8", "replace")

    def wait_until(self, condition, limit=300):
        """Waits while the program runs until condition() holds; whether it held."""
        for _ in range(int(limit / 0.1)):
            if condition():
                return True
            try:
                self.process.wait(timeout=0.1)
            except subprocess.TimeoutExpired:
                continue
            return condition()
        return False

    def finish(self, timeout=300):
        """The exit code once the program has ended."""
        status = self.process.wait(timeout=timeout)
        self.output.seek(0)
        return exit_code_in(self.output.read().decode("utf-8", "replace"), status)

    def kill(self):
        """Ends the program with SIGKILL; -SIGKILL once it has gone."""
        killed = kill_windows_program(self.env, "uploader.exe")
        if not killed:
            self.process.kill()
        status = self.process.wait()
        return -signal.SIGKILL if killed else status

    def close(self):
        if self.process.poll() is None:
            self.kill()
        self.errors.close()
        self.output.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

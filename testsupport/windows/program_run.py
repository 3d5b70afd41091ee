"""The Windows program from its deploy folder under wine64, with the ui-script plugin
(testsupport/uiscript/) driving its windows; what the plugin reports arrives on standard error."""
import contextlib
import os
import sqlite3
import subprocess
import tempfile

from wine_harness import WINE

# The first start's language box, and the steps that take the program to its main window and out.
LANGUAGE_BOX = "Select language"
STEPS = "FormLogin/ButtonCancel;quit:FormMain"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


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
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen([WINE, os.path.join(deploy, "uploader.exe")], env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.errors)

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
        return self.process.wait(timeout=timeout)

    def kill(self):
        """Ends the program with SIGKILL; its exit code."""
        self.process.kill()
        return self.process.wait()

    def close(self):
        if self.process.poll() is None:
            self.kill()
        self.errors.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

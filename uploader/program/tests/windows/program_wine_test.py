#!/usr/bin/env python3
"""The Windows program from its deploy folder under wine64, with Qt's offscreen platform and the
ui-script plugin driving its windows: a first start in an empty state folder asks the language and
the units (the boxes are answered as by their close box), makes the options database (SQLite),
shows the main window, and ends with exit code 0 when the session ends; a second start finds
the answers stored and asks nothing; a third logs in against a loopback port that refuses the
connection and shows the service's error (the program lives on).

usage: program_wine_test.py <deploy folder> <ui-script plugin root> <source folder>
"""
import contextlib
import os
import socket
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[3], "testsupport", "windows"))
from wine_harness import WINE, Checks, WinePrefix  # noqa: E402

LANGUAGE_BOX = "Select language"
STEPS = "FormLogin/ButtonCancel;quit:FormMain"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def program_env(prefix, plugins, home, steps):
    env = dict(prefix.env)
    # Wine hands QT_* variables to Windows programs only from WINEQT_*.
    env.update({
        "WINEQT_QPA_PLATFORM": "offscreen",
        "WINEQT_PLUGIN_PATH": windows_path(plugins),
        "WINEQT_QPA_GENERIC_PLUGINS": "zeredirauiscript",
        "ZEREDIRA_UI_SCRIPT_BOXES": "answer",
        "ZEREDIRA_UI_SCRIPT": steps,
        "ZEREDIRA_HOME": windows_path(home),
    })
    return env


def start(prefix, deploy, plugins, home):
    """Runs the program to its end; (exit code, standard error)."""
    env = program_env(prefix, plugins, home, STEPS)
    done = subprocess.run([WINE, os.path.join(deploy, "uploader.exe")], env=env, capture_output=True,
                          timeout=300)
    return done.returncode, done.stderr.decode("utf-8", "replace")


def login_refused(prefix, deploy, plugins, home, database):
    """Logs in with the service address at a loopback port that is bound but not listening, so the
    connection is refused; returns the standard error up to the main window's report after the
    login dialog closed, and stops the program there."""
    with socket.socket() as bound:
        bound.bind(("127.0.0.1", 0))
        address = "https://%s:%d/" % bound.getsockname()
        with contextlib.closing(sqlite3.connect(database)) as connection, connection:
            connection.execute("INSERT OR REPLACE INTO Da_Option (OptionKey, OptionValue) VALUES (?, ?)",
                               ("NewServiceEndpointURL", address))
        env = program_env(prefix, plugins, home, "")
        env["ZEREDIRA_UI_SCRIPT_LOGIN"] = "someone:secret"
        with tempfile.TemporaryFile() as errors:
            program = subprocess.Popen([WINE, os.path.join(deploy, "uploader.exe")], env=env,
                                       stdout=subprocess.DEVNULL, stderr=errors)
            while program.poll() is None and not seen(errors, "Main window:"):
                try:
                    program.wait(timeout=0.2)
                except subprocess.TimeoutExpired:
                    pass
            if program.poll() is None:
                program.kill()
                program.wait()
            return address, read_all(errors)


def read_all(file):
    file.seek(0)
    return file.read().decode("utf-8", "replace")


def seen(file, text):
    return text in read_all(file)


def stored_options(database):
    with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as connection:
        return dict(connection.execute("SELECT OptionKey, OptionValue FROM Da_Option"))


def main():
    deploy, plugins = sys.argv[1], sys.argv[2]
    checks = Checks()
    with tempfile.TemporaryDirectory() as home, WinePrefix() as prefix:
        database = os.path.join(home, "Data", "havelmoor.ib")
        for run, asks in (("first start", True), ("second start", False)):
            code, errors = start(prefix, deploy, plugins, home)
            checks.equal(f"{run}: exit code", code, 0)
            checks.equal(f"{run}: main window shown", "ui-script: shown FormMain" in errors, True)
            checks.equal(f"{run}: steps taken", "ui-script: took quit:FormMain" in errors, True)
            checks.equal(f"{run}: language asked", LANGUAGE_BOX in errors, asks)
            if checks.failures:
                print(errors[-6000:])
                break
            with open(database, "rb") as file:
                checks.equal(f"{run}: database format", file.read(16), b"SQLite format 3\0")
            options = stored_options(database)
            checks.equal(f"{run}: stored answers", sorted(k for k in options if k in (
                "ApplicationLanguage", "MeasurementUnits")), ["ApplicationLanguage", "MeasurementUnits"])
        if not checks.failures:
            address, errors = login_refused(prefix, deploy, plugins, home, database)
            login = [line for line in errors.splitlines() if line.startswith("Login: ")]
            host = address.split("/")[2]
            checks.equal("refused login: service error shown", len(login) == 1 and host in login[0], True)
            checks.equal("refused login: main window after it", "Main window: " in errors, True)
            checks.equal("refused login: no crash", "Unhandled" in errors, False)
            if checks.failures:
                print(errors[-6000:])
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())

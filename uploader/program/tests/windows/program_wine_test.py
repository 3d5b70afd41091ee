#!/usr/bin/env python3
"""The Windows program from its deploy folder under wine64, with Qt's offscreen platform and the
ui-script plugin driving its windows: a first start in an empty state folder asks the language and
the units (the boxes are answered as by their close box), makes the options database (SQLite),
shows the main window, and ends with exit code 0 when the session ends; a second start finds
the answers stored and asks nothing; a second copy started while one runs says so in the
system's language and ends; a third start logs in against a loopback port that refuses the
connection and shows the service's error (the program lives on).

usage: program_wine_test.py <deploy folder> <ui-script plugin root> <source folder>
"""
import os
import socket
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[3], "testsupport", "windows"))
from program_run import LANGUAGE_BOX, STEPS, Program, program_env, store_option, stored_options  # noqa: E402
from wine_harness import Checks, WinePrefix  # noqa: E402


def start(prefix, deploy, plugins, home):
    """Runs the program to its end; (exit code, standard error)."""
    with Program(deploy, program_env(prefix, plugins, home, STEPS)) as program:
        return program.finish(), program.text()


def login_refused(prefix, deploy, plugins, home, database):
    """Logs in with the service address at a loopback port that is bound but not listening, so the
    connection is refused; returns the standard error up to the main window's report after the
    login dialog closed, and stops the program there."""
    with socket.socket() as bound:
        bound.bind(("127.0.0.1", 0))
        address = "https://%s:%d/" % bound.getsockname()
        store_option(database, "NewServiceEndpointURL", address)
        env = program_env(prefix, plugins, home, "")
        env["ZEREDIRA_UI_SCRIPT_LOGIN"] = "someone:secret"
        with Program(deploy, env) as program:
            program.wait_until(lambda: "Main window:" in program.text())
            return address, program.text()


# The C library's UTF-8 data under Finnish and English names, in a locale folder of the test's own
# (LOCPATH): Wine takes the system's language from the locale's name, and no system locale has to
# be installed.
C_UTF8_LOCALE = "/usr/lib/locale/C.utf8"
SYSTEM_LANGUAGES = (("en_US.UTF-8", "Havelmoor Zeredira is already running."),
                    ("fi_FI.UTF-8", "Havelmoor Zeredira on jo käynnissä."))


def second_copies(prefix, deploy, plugins, home, checks):
    """While one copy shows its main window, a second one in an English and in a Finnish system
    says in the system's language that the program runs, and ends with -1."""
    with tempfile.TemporaryDirectory() as locales, \
            Program(deploy, program_env(prefix, plugins, home, "FormLogin/ButtonCancel")) as first:
        shown = first.wait_until(lambda: "ui-script: shown FormMain" in first.text())
        checks.equal("first copy: main window shown", shown, True)
        for name, warning in SYSTEM_LANGUAGES:
            os.symlink(C_UTF8_LOCALE, os.path.join(locales, name))
            env = program_env(prefix, plugins, home, STEPS)
            env.update({"LOCPATH": locales, "LC_ALL": name})
            with Program(deploy, env) as second:
                code, errors = second.finish(), second.text()
            checks.equal(f"second copy, {name}: exit code", code, -1)
            checks.equal(f"second copy, {name}: the warning", warning in errors, True)
            checks.equal(f"second copy, {name}: no main window", "ui-script: shown FormMain" in errors, False)
            if checks.failures:
                print(errors[-6000:])
        checks.equal("first copy: still running", first.process.poll(), None)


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
            second_copies(prefix, deploy, plugins, home, checks)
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

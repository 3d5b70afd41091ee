#!/usr/bin/env python3
"""The Windows program's options dialog under wine64 (offscreen), opened from the main window's
menu and driven by the ui-script plugin, with the options in the program's SQLite file:

ok-restart   the measurement units chosen in the dialog and confirmed with OK are stored, and after
             a restart the dialog shows them again, and the files root in Windows' form;
kill-at-ok   the program is killed (SIGKILL) while OK is being stored: the ui-script plugin
             holds the program at its first, second... flush of a file to the disk after OK (as
             the database commits), and the test kills it there, each time from the options
             before OK, until OK ends before that flush. After each kill the file holds every key
             as it was before OK or every key as OK stores it, and the program starts again
             cleanly and reads just that.

usage: options_dialog_wine_test.py ok-restart|kill-at-ok <deploy folder> <ui-script plugin root>
                                   <source folder>
"""
import contextlib
import os
import shutil
import signal
import sqlite3
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[4], "testsupport", "windows"))
from program_run import (Program, keep_files_in, program_env, store_option, stored_options,  # noqa: E402
                         windows_path)
from wine_harness import Checks, WinePrefix  # noqa: E402

FIRST_START = "FormLogin/ButtonCancel;quit:FormMain"
OPEN_OPTIONS = "FormLogin/ButtonCancel;menu:FormMain/MenuItemOptions"
CHOOSE_IMPERIAL = OPEN_OPTIONS + ";pick:FormOption/RGMeasurementUnit=1;FormOption/ButtonOK"
SHOW_UNITS = OPEN_OPTIONS + (";value:FormOption/RGMeasurementUnit;value:FormOption/EditProfileFilesRootFolder;"
                              "FormOption/ButtonCancel;quit:FormMain")


class Session:
    def __init__(self, prefix, deploy, plugins, home, checks):
        self.prefix, self.deploy, self.plugins, self.home = prefix, deploy, plugins, home
        self.checks = checks
        self.database = os.path.join(home, "Data", "havelmoor.ib")

    def program(self, steps):
        return Program(self.deploy, program_env(self.prefix, self.plugins, self.home, steps))

    def run(self, what, steps):
        """Runs the program through the steps to its end; its standard error."""
        with self.program(steps) as program:
            code = program.finish()
            errors = program.text()
        self.checks.equal(f"{what}: exit code", code, 0)
        for step in steps.split(";"):
            self.checks.equal(f"{what}: took {step}", f"ui-script: took {step}" in errors, True)
        if self.checks.failures:
            print(errors[-6000:])
        return errors


def ok_restart(session, checks):
    before = stored_options(session.database)
    checks.equal("first start: units", before.get("MeasurementUnits"), "0")
    # The files root as Qt names it, as a folder chosen in the dialog is stored.
    files_root = windows_path(os.path.join(session.home, "Files"))
    store_option(session.database, "PersonalFileSystemRootDir", files_root.replace("\\", "/"))
    session.run("OK", CHOOSE_IMPERIAL + ";quit:FormMain")
    checks.equal("after OK: units stored", stored_options(session.database).get("MeasurementUnits"), "1")
    errors = session.run("restart", SHOW_UNITS)
    checks.equal("restart: the dialog shows the units",
                 "ui-script: value FormOption/RGMeasurementUnit 1" in errors, True)
    shown = "ui-script: value FormOption/EditProfileFilesRootFolder " + files_root
    checks.equal("restart: the dialog shows the files root in Windows' form", shown in errors.splitlines(), True)


def options_after_rollback(database):
    """The options of a copy of the file and its journal, the journal rolled back as the next
    opening of the file does."""
    journal = database + "-journal"
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "options.db")
        shutil.copyfile(database, copy)
        if os.path.exists(journal):
            shutil.copyfile(journal, copy + "-journal")
        with contextlib.closing(sqlite3.connect(copy)) as connection:
            return dict(connection.execute("SELECT OptionKey, OptionValue FROM Da_Option"))


def killed_at_sync(session, point):
    """Runs to OK with the program paused at its point-th flush to the disk from OK on, and kills
    it there, or after OK when OK flushed fewer times; whether it paused."""
    steps = (OPEN_OPTIONS + f";pick:FormOption/RGMeasurementUnit=1;pause-at-sync:{point};"
             "FormOption/ButtonOK;wait:FormMain")
    paused = f"ui-script: paused at sync {point}"
    with session.program(steps) as program:
        stopped = program.wait_until(lambda: paused in program.text() or "took wait:FormMain" in program.text())
        session.checks.equal(f"sync {point}: reached", stopped and program.process.poll() is None, True)
        session.checks.equal(f"sync {point}: killed by SIGKILL", program.kill(), -signal.SIGKILL)
        if session.checks.failures:
            print(program.text()[-6000:])
        return paused in program.text()


def kill_at_ok(session, checks):
    """Kills the program at each flush to the disk its OK makes, from the same options each time,
    until OK ends before the point."""
    data = os.path.dirname(session.database)
    saved = os.path.join(session.home, "Data before OK")
    shutil.copytree(data, saved)
    old = stored_options(session.database)
    after_kills = {}
    for point in range(1, 20):
        shutil.rmtree(data)
        shutil.copytree(saved, data)
        paused = killed_at_sync(session, point)
        if checks.failures:
            return
        options = options_after_rollback(session.database)
        session.run(f"sync {point}: start after the kill", FIRST_START)
        checks.equal(f"sync {point}: options at the next start", stored_options(session.database), options)
        if not paused:
            break
        after_kills[point] = options
    new = options
    checks.equal("killed at a sync of OK", len(after_kills) > 0, True)
    for point, options in after_kills.items():
        if options != new:
            checks.equal(f"sync {point}: the options before OK (not after it)", options, old)
    changed = {key for key in new if old.get(key) != new[key]}
    checks.equal("OK stores its set", "MeasurementUnits" in changed and len(changed) > 1, True)


def main():
    case, deploy, plugins = sys.argv[1], sys.argv[2], sys.argv[3]
    cases = {"ok-restart": ok_restart, "kill-at-ok": kill_at_ok}
    checks = Checks()
    with tempfile.TemporaryDirectory() as home, WinePrefix() as prefix:
        session = Session(prefix, deploy, plugins, home, checks)
        session.run("first start", FIRST_START)
        keep_files_in(home, session.database)
        if not checks.failures:
            cases[case](session, checks)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Pictures of the Windows program's main window, options dialog (each page) and about box in
Finnish, English and Swedish, taken by the ui-script plugin inside the program under wine64 with
Qt's windows platform on an Xvfb display, into the build tree; the plugin checks every text of each
window for clipping as the Linux screenshot tests do. Without Xvfb the test fails.

usage: screenshots_wine_test.py <deploy folder> <ui-script plugin root> <source folder>
                                <pictures folder>
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[3], "testsupport", "windows"))
from linux_peers import VirtualDisplay  # noqa: E402
from program_run import Program, keep_files_in, program_env, windows_path  # noqa: E402
from wine_harness import Checks, WinePrefix  # noqa: E402

LANGUAGES = (("fi", "MenuItemFinnish"), ("en", "MenuItemEnglish"), ("sv", "MenuItemSwedish"))
OPTION_PAGES = ("options-general", "options-hr-monitors", "options-connection")


def steps_and_pictures():
    steps, pictures = ["FormLogin/ButtonCancel"], []

    def shot(window, name):
        steps.append(f"shot:{window}/{name}")
        pictures.append(name)

    for code, item in LANGUAGES:
        steps.append(f"menu:FormMain/{item}")
        shot("FormMain", f"main-window-{code}")
        steps.append("menu:FormMain/MenuItemOptions")
        for page, name in enumerate(OPTION_PAGES):
            steps.append(f"page:FormOption/PageControlOptions={page}")
            shot("FormOption", f"{name}-{code}")
        steps += ["page:FormOption/PageControlOptions=0", "FormOption/ButtonCancel", "menu:FormMain/MenuItemAbout"]
        shot("FormAbout", f"about-{code}")
        steps.append("FormAbout/ButtonOK")
    # Under the windows platform the program's end waits while a window is shown.
    steps.append("quit-hiding:FormMain")
    return ";".join(steps), pictures


def main():
    deploy, plugins, pictures_folder = sys.argv[1], sys.argv[2], sys.argv[4]
    checks = Checks()
    if not shutil.which("Xvfb"):
        print("FAIL Xvfb is not installed (Debian package xvfb)")
        return 1
    shutil.rmtree(pictures_folder, ignore_errors=True)
    steps, pictures = steps_and_pictures()
    xvfb = VirtualDisplay()
    try:
        with tempfile.TemporaryDirectory() as home, WinePrefix({"DISPLAY": xvfb.display}) as prefix:
            env = program_env(prefix, plugins, home, "FormLogin/ButtonCancel;quit-hiding:FormMain", "windows")
            with Program(deploy, env) as program:
                checks.equal("first start: exit code", program.finish(), 0)
            keep_files_in(home, os.path.join(home, "Data", "havelmoor.ib"))
            env = program_env(prefix, plugins, home, steps, "windows")
            env["ZEREDIRA_UI_SCRIPT_SHOTS"] = windows_path(pictures_folder)
            with Program(deploy, env) as program:
                checks.equal("exit code", program.finish(), 0)
                errors = program.text()
    finally:
        xvfb.stop()
    for step in steps.split(";"):
        checks.equal(f"took {step}", f"ui-script: took {step}" in errors, True)
    for name in pictures:
        path = os.path.join(pictures_folder, name + ".png")
        checks.equal(f"{name}: saved", os.path.exists(path) and open(path, "rb").read(8) == b"\x89PNG\r\n\x1a\n",
                     True)
    checks.equal("clipped texts", [line for line in errors.splitlines() if line.startswith("ui-script: clipped")],
                 [])
    if checks.failures:
        print(errors[-6000:])
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())

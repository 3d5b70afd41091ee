#!/usr/bin/env python3
"""The plug-in's data folder under wine64 on a Russian system (ANSI code page 1251) whose user
has a profile folder named in Cyrillic, with the root of drive C unusable: the log entry and the
copies of a measurement go under the profile's AppData\\LocalLow, into an export subfolder whose
name is partly outside code page 1251, and the page is told the folder's true name.

The prefix's locale and user come from the harness (WinePrefix), whatever the host's locale.

usage: data_folder_wine_test.py <data_folder_probe.exe> <source folder>
"""
import os
import sys

sys.path.insert(0, os.path.join(sys.argv[2], "testsupport", "windows"))
from wine_harness import Checks, WinePrefix, key_values  # noqa: E402

USER = "Пётр"
EXPORT_SUBFOLDER = "Замеры ÄÖ"  # Ä and Ö are not in code page 1251
PLUGIN_FOLDER = ("Havelmoor Files", "Zeredira Plugin")
STAMP = "05_03_2014_09_07_02"


def main():
    probe = sys.argv[1]
    checks = Checks()
    with WinePrefix(locale="ru_RU.UTF-8", user=USER) as prefix:
        drive_c = os.path.join(prefix.folder, "drive_c")
        # A file where the data folder tree would start: the root of C fails its write test.
        open(os.path.join(drive_c, PLUGIN_FOLDER[0]), "w").close()
        code, output = prefix.run(probe, EXPORT_SUBFOLDER.encode().hex())
        values = key_values(output)
        profile_data = os.path.join(drive_c, "users", USER, "AppData", "LocalLow", *PLUGIN_FOLDER)
        log = os.path.join(profile_data, "hw2_log", "hw2_log.txt")
        log_text = open(log, encoding="ascii", newline="").read() if os.path.isfile(log) else None
        exports = os.path.join(profile_data, EXPORT_SUBFOLDER)
        exported = sorted(os.listdir(exports)) if os.path.isdir(exports) else None

    checks.equal("probe exit code", code, 0)
    checks.equal("ANSI code page", values.get("codePage"), "1251")
    windows_data = "\\".join(["C:", "users", USER, "AppData", "LocalLow", *PLUGIN_FOLDER])
    checks.equal("log folder", values.get("logFolder"), windows_data + "\\hw2_log")
    checks.equal("log entry", log_text and log_text.partition(" --- ")[2], "Plugin instance start\r\n")
    checks.equal("export folder told to the page", values.get("exportFolder"),
                 windows_data + "\\" + EXPORT_SUBFOLDER)
    checks.equal("export reported", values.get("exported"), "true")
    checks.equal("copies written", exported, [STAMP + ".csv.zip", STAMP + ".sdf"])
    if checks.failures:
        print(output)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The plug-in's registration under wine64: it writes exactly the keys and values of the
registration tables for the current user (nothing under the machine's class root), writing it
twice changes nothing, and unregistering removes exactly those keys and keeps the shared parents.
Checked for the registrar alone (registration_probe) and for the library through regsvr32 and
regsvr32 /u, which also registers its type library for the user.

usage: registration_wine_test.py <registration_probe.exe> <source folder> <folder of the DLLs>
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[2], "testsupport", "windows"))
from plugin_registration import (CLSID, KEPT, LIBID, ROOTS, expected_keys, registration_keys,  # noqa: E402
                                 registry_under)
from wine_harness import Checks, WinePrefix  # noqa: E402

LIBRARY = r"C:\Plugins\npHavelmoorUploaderPlugin.dll"
EXPECTED = expected_keys(LIBRARY)

# Read through the merged class root: Wine registers a user's type library machine-wide.
TYPELIB = rf"HKEY_CLASSES_ROOT\TypeLib\{LIBID}"


def check_cycle(checks, prefix, folder, register, unregister, label):
    """Register, register again, unregister twice; the keys checked after each step."""
    code, _ = prefix.run(*register)
    checks.equal(f"{label}: register", code, 0)
    first = registry_under(prefix, ROOTS, folder)
    checks.equal(f"{label}: keys after registering", registration_keys(first), EXPECTED)
    code, _ = prefix.run("reg", "query", rf"HKEY_LOCAL_MACHINE\Software\Classes\CLSID\{CLSID}")
    checks.equal(f"{label}: class key under the machine's class root (1: absent)", code, 1)

    code, _ = prefix.run(*register)
    checks.equal(f"{label}: register again", code, 0)
    checks.equal(f"{label}: registering twice", registry_under(prefix, ROOTS, folder), first)

    code, _ = prefix.run(*unregister)
    checks.equal(f"{label}: unregister", code, 0)
    after = registry_under(prefix, ROOTS, folder)
    checks.equal(f"{label}: keys after unregistering", registration_keys(after), {})
    for parent in KEPT:
        checks.equal(f"{label}: kept parent {parent}", parent in after, True)
    code, _ = prefix.run(*unregister)
    checks.equal(f"{label}: unregistering what is gone", code, 0)
    return first, after


def main():
    probe, dlls = sys.argv[1], sys.argv[3]
    checks = Checks()
    with WinePrefix() as prefix, tempfile.TemporaryDirectory() as folder:
        check_cycle(checks, prefix, folder, (probe, "register", LIBRARY), (probe, "unregister", LIBRARY),
                    "registrar")

        # The library itself, at the path the table names, with the driver it imports beside it.
        plugins = os.path.join(prefix.folder, "drive_c", "Plugins")
        os.makedirs(plugins)
        for dll in ("npHavelmoorUploaderPlugin.dll", "HW2Driver.dll"):
            shutil.copy(os.path.join(dlls, dll), plugins)
        first, after = check_cycle(checks, prefix, folder, ("regsvr32", "/s", LIBRARY),
                                   ("regsvr32", "/s", "/u", LIBRARY), "regsvr32")
        code, _ = prefix.run("reg", "query", TYPELIB, "/s")
        checks.equal("type library removed (1: absent)", code, 1)
        code, _ = prefix.run("regsvr32", "/s", LIBRARY)
        code, output = prefix.run("reg", "query", TYPELIB, "/s")
        checks.equal("type library registered for the user", code, 0)
        checks.equal("type library names the library", LIBRARY.lower() in output.lower(), True)
        checks.equal("type library registered for US English (409)", f"{TYPELIB}\\1.0\\409\\win" in output, True)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())

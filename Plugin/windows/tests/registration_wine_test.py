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
from wine_harness import Checks, WinePrefix  # noqa: E402

LIBRARY = r"C:\Plugins\npHavelmoorUploaderPlugin.dll"
APPID = "{8ef12bec-8b1c-5bb1-8343-b87f9f016803}"
CLSID = "{d3b8686f-1a5d-5144-b87d-32dd0b73aa13}"
LIBID = "{0073a192-db20-5ad4-87ae-dbe9e07d24e1}"
NAME = "Havelmoor Zeredira Plugin"
PROGID = "HavelmoorTechnologies.HavelmoorUploaderPlugin.1"
VI_PROGID = "HavelmoorTechnologies.HavelmoorUploaderPlugin"
MIME = "application/x-havelmooruploaderplugin"
MOZILLA_ID = "havelmoor.example/HavelmoorZerediraPlugin"

CLASSES = r"HKEY_CURRENT_USER\Software\Classes"
EXT = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Ext"
MOZILLA = r"HKEY_CURRENT_USER\Software\MozillaPlugins"

# Every key the registration writes, with its values ("@" is the default value).
EXPECTED = {
    rf"{CLASSES}\AppID\{APPID}": {"@": "FireBreathWin"},
    rf"{CLASSES}\AppID\npHavelmoorUploaderPlugin.dll": {"AppID": APPID},
    rf"{CLASSES}\{PROGID}": {"@": NAME},
    rf"{CLASSES}\{PROGID}\CLSID": {"@": CLSID},
    rf"{CLASSES}\{VI_PROGID}": {"@": NAME},
    rf"{CLASSES}\{VI_PROGID}\CLSID": {"@": CLSID},
    rf"{CLASSES}\{VI_PROGID}\CurVer": {"@": PROGID},
    rf"{CLASSES}\CLSID\{CLSID}": {"@": NAME, "AppID": APPID},
    rf"{CLASSES}\CLSID\{CLSID}\ProgID": {"@": PROGID},
    rf"{CLASSES}\CLSID\{CLSID}\VersionIndependentProgID": {"@": VI_PROGID},
    rf"{CLASSES}\CLSID\{CLSID}\Programmable": {},
    rf"{CLASSES}\CLSID\{CLSID}\InprocServer32": {"@": LIBRARY, "ThreadingModel": "Apartment"},
    rf"{CLASSES}\CLSID\{CLSID}\Control": {},
    rf"{CLASSES}\CLSID\{CLSID}\MiscStatus": {"@": "0"},
    rf"{CLASSES}\CLSID\{CLSID}\MiscStatus\1": {"@": "131473"},
    rf"{CLASSES}\CLSID\{CLSID}\TypeLib": {"@": LIBID},
    rf"{CLASSES}\CLSID\{CLSID}\Version": {"@": "1"},
    rf"{CLASSES}\MIME\Database\Content Type\{MIME}": {"@": NAME, "Extension": "", "CLSID": CLSID},
    rf"{EXT}\PreApproved\{CLSID}": {},
    rf"{EXT}\Stats\{CLSID}": {},
    rf"{EXT}\Stats\{CLSID}\iexplore": {"Count": "dword:00000000"},
    rf"{EXT}\Stats\{CLSID}\iexplore\AllowedDomains": {},
    rf"{EXT}\Stats\{CLSID}\iexplore\AllowedDomains\*": {},
    rf"{MOZILLA}\{MOZILLA_ID}": {"Path": LIBRARY},
}

# Parents that other registrations share: they stay after unregistering.
KEPT = [rf"{CLASSES}\AppID", rf"{CLASSES}\CLSID", rf"{CLASSES}\MIME\Database\Content Type",
        rf"{EXT}\PreApproved", rf"{EXT}\Stats", MOZILLA]


def parse_reg_file(path):
    """{key: {value name: data text}} of a file written by reg export."""
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8", "replace")
    keys, current = {}, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], {})
        elif current is not None and "=" in line:
            name, _, data = line.partition("=")
            name = "@" if name == "@" else name.strip('"')
            if data.startswith('"') and data.endswith('"'):
                data = data[1:-1].replace("\\\\", "\\").replace('\\"', '"')
            current[name] = data
    return keys


def registry_under(prefix, roots, folder):
    """Every key below the roots (with its values), read back through reg export. The roots
    always exist; on a busy machine Wine's reg export now and then fails all the same, so a
    failed export is tried again before it counts."""
    keys = {}
    for n, root in enumerate(roots):
        out = os.path.join(folder, f"export{n}.reg")
        for _ in range(3):
            code, output = prefix.run("reg", "export", root, out, "/y")
            if code == 0:
                break
        if code != 0:
            raise RuntimeError(f"reg export {root} failed ({code}): {output}")
        keys.update(parse_reg_file(out))
    return keys


def ours(keys):
    """The keys that the registration owns (the kept parents are not its own)."""
    return {k: v for k, v in keys.items() if any(k == e or k.startswith(e + "\\") for e in EXPECTED)}


# Read through the merged class root: Wine registers a user's type library machine-wide.
TYPELIB = rf"HKEY_CLASSES_ROOT\TypeLib\{LIBID}"


def check_cycle(checks, prefix, folder, register, unregister, label):
    """Register, register again, unregister twice; the keys checked after each step."""
    roots = [CLASSES, EXT, MOZILLA]
    code, _ = prefix.run(*register)
    checks.equal(f"{label}: register", code, 0)
    first = registry_under(prefix, roots, folder)
    checks.equal(f"{label}: keys after registering", ours(first), EXPECTED)
    code, _ = prefix.run("reg", "query", rf"HKEY_LOCAL_MACHINE\Software\Classes\CLSID\{CLSID}")
    checks.equal(f"{label}: class key under the machine's class root (1: absent)", code, 1)

    code, _ = prefix.run(*register)
    checks.equal(f"{label}: register again", code, 0)
    checks.equal(f"{label}: registering twice", registry_under(prefix, roots, folder), first)

    code, _ = prefix.run(*unregister)
    checks.equal(f"{label}: unregister", code, 0)
    after = registry_under(prefix, roots, folder)
    checks.equal(f"{label}: keys after unregistering", ours(after), {})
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

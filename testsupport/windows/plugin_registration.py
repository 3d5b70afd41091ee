"""The browser plug-in's registration keys for the current user, and reading keys back from a
Wine prefix's registry."""
import os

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
ROOTS = [CLASSES, EXT, MOZILLA]

# Parents that other registrations share: they stay after unregistering.
KEPT = [rf"{CLASSES}\AppID", rf"{CLASSES}\CLSID", rf"{CLASSES}\MIME\Database\Content Type",
        rf"{EXT}\PreApproved", rf"{EXT}\Stats", MOZILLA]


def expected_keys(library):
    """Every key the registration of the library at that Windows path writes, with its values
    ("@" is the default value)."""
    return {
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
        rf"{CLASSES}\CLSID\{CLSID}\InprocServer32": {"@": library, "ThreadingModel": "Apartment"},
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
        rf"{MOZILLA}\{MOZILLA_ID}": {"Path": library},
    }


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


def registration_keys(keys):
    """The keys that the registration owns (the kept parents are not its own)."""
    owned = expected_keys("")
    return {k: v for k, v in keys.items() if any(k == e or k.startswith(e + "\\") for e in owned)}

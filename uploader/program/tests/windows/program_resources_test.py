#!/usr/bin/env python3
"""The resources of the deployed uploader.exe as Windows reads them: a manifest that asks for no
elevation, names the systems it was made for, lets paths pass 260 characters and makes the program
scale itself on each monitor; the icon that Explorer and Qt's windows show, in the sizes Windows
uses; and a version block with the build's version.

usage: program_resources_test.py <uploader.exe> <version> <source folder>
"""
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

sys.path.insert(0, os.path.join(sys.argv[3], "testsupport", "windows"))
from wine_harness import Checks  # noqa: E402

ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
ICON_SIZES = {16, 24, 32, 48, 256}


def resources(pe):
    """{(type, name): [bytes of each language]}; names are numbers or texts."""
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        kind_key = kind.id if kind.name is None else str(kind.name)
        for entry in kind.directory.entries:
            name = entry.id if entry.name is None else str(entry.name)
            for language in entry.directory.entries:
                data = language.data.struct
                found.setdefault((kind_key, name), []).append(pe.get_data(data.OffsetToData, data.Size))
    return found


def group_icon_sizes(group, icons):
    """The sizes of the icons a group names (0 in a group entry is 256), each icon present."""
    _, _, count = struct.unpack_from("<HHH", group)
    sizes = set()
    for index in range(count):
        width, height, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        if (pefile.RESOURCE_TYPE["RT_ICON"], icon_id) in icons:
            sizes.add(width or 256)
    return sizes


def check_manifest(checks, manifest):
    root = ElementTree.fromstring(manifest)
    level = root.find(f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/"
                      f"{ASM_V3}requestedExecutionLevel")
    checks.equal("manifest: execution level", level is not None and level.get("level"), "asInvoker")
    settings = root.find(f"{ASM_V3}application/{ASM_V3}windowsSettings")

    def setting(name):
        element = settings.find(name) if settings is not None else None
        return element.text.strip() if element is not None and element.text else None

    checks.equal("manifest: long paths", setting(f"{SETTINGS_2016}longPathAware"), "true")
    checks.equal("manifest: DPI awareness", setting(f"{SETTINGS_2016}dpiAwareness"), "PerMonitorV2")
    checks.equal("manifest: DPI awareness before Windows 10", setting(f"{SETTINGS_2005}dpiAware"), "true/pm")
    systems = [os_.get("Id") for os_ in root.iter(f"{COMPATIBILITY}supportedOS")]
    checks.equal("manifest: made for Windows 10 and 11", WINDOWS_10 in systems, True)


def check_version(checks, pe, version):
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
               fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF]
    checks.equal("version: file version numbers", ".".join(map(str, numbers)), version)
    checks.equal("version: an application", fixed.FileType, 1)
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            for table in getattr(block, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    expected = {"CompanyName": "Havelmoor Technologies", "FileDescription": "Havelmoor Zeredira",
                "FileVersion": version, "ProductName": "Havelmoor Zeredira", "ProductVersion": version,
                "OriginalFilename": "uploader.exe"}
    checks.equal("version: texts", {key: strings.get(key) for key in expected}, expected)


def main():
    program, version = sys.argv[1], sys.argv[2]
    checks = Checks()
    pe = pefile.PE(program, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    found = resources(pe) if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else {}

    manifests = found.get((pefile.RESOURCE_TYPE["RT_MANIFEST"], 1), [])
    checks.equal("manifest: one, of a program (1)", len(manifests), 1)
    if manifests:
        check_manifest(checks, manifests[0])

    icons = {key for key in found if key[0] == pefile.RESOURCE_TYPE["RT_ICON"]}
    groups = found.get((pefile.RESOURCE_TYPE["RT_GROUP_ICON"], "IDI_ICON1"), [])
    checks.equal("icon: the group Qt's windows take", len(groups), 1)
    checks.equal("icon: the only group, which Explorer shows",
                 [key for key in found if key[0] == pefile.RESOURCE_TYPE["RT_GROUP_ICON"]],
                 [(pefile.RESOURCE_TYPE["RT_GROUP_ICON"], "IDI_ICON1")])
    if groups:
        sizes = group_icon_sizes(groups[0], icons)
        checks.equal("icon: the sizes Windows uses", ICON_SIZES <= sizes, True)

    checks.equal("version: a block", hasattr(pe, "VS_FIXEDFILEINFO"), True)
    if hasattr(pe, "VS_FIXEDFILEINFO"):
        check_version(checks, pe, version)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())

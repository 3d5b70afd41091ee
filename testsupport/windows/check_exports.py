#!/usr/bin/env python3
"""Checks a Windows build's DLLs statically: their export tables (with the 32-bit standard-call
decorations), that they need no runtime DLL of the compiler, that they carry no debug sections,
and the plug-in's resources (version block, string table, manifest, type library).

usage: check_exports.py <folder of the DLLs>
"""
import os
import sys

import pefile

HW2_STDCALL = [
    ("HW2_interfaceInit", 4), ("HW2_interfaceExit", 4), ("HW2_getDeviceCount", 0),
    ("HW2_getDeviceSerialNumbers", 4),
    ("HW2_getDeviceStatus", 8), ("HW2_getDeviceStatusEx", 8),
    ("HW2_getMeasurementInfos", 8), ("HW2_getMeasurementInfosEx", 8), ("HW2_freeMeasurementInfos", 4),
    ("HW2_getMeasurementData", 12), ("HW2_getMeasurementDataEx", 12), ("HW2_freeMeasurementData", 4),
    ("HW2_getDeviceSettings", 8), ("HW2_getDeviceSettingsEx", 8),
    ("HW2_setDeviceSettings", 8), ("HW2_setDeviceSettingsEx", 8),
    ("HW2_setDeviceTime", 12), ("HW2_setDeviceTimeEx", 12),
    ("HW2_setDefaultSettings", 4), ("HW2_setDefaultSettingsEx", 4),
    ("HW2_deleteAllMeasurements", 4), ("HW2_deleteAllMeasurementsEx", 4),
    ("HW2_deleteMeasurement", 8), ("HW2_deleteMeasurementEx", 8),
    ("HW2_rebootDevice", 8), ("HW2_rebootDeviceEx", 8),
    ("HW2_formatDevice", 4), ("HW2_formatDeviceEx", 4),
    ("HW2_setLogLevel", 8), ("HW2_getDriverLogs", 4),
]

HMOOR_CDECL = [
    "getDeviceCount", "getDeviceSettings", "setDeviceSettings", "getMeasurementInfo",
    "getMeasurementData", "removeMeasurements", "selectDevice_CommPort", "selectDevice_Index",
    "selectDevice_SerialNumber", "setEventHandler",
]

# The plug-in's entry points keep their plain names in both builds.
PLUGIN_ENTRY_POINTS = [
    "DllCanUnloadNow", "DllGetClassObject", "DllInstall", "DllRegisterServer", "DllUnregisterServer",
    "NP_GetEntryPoints", "NP_Initialize", "NP_Shutdown",
]

PLUGIN_VERSION_STRINGS = {
    "CompanyName": "Havelmoor Technologies",
    "FileDescription": "Havelmoor Zeredira Plugin",
    "FileVersion": "1.2.4.0",
    "InternalName": "npHavelmoorUploaderPlugin",
    "OriginalFilename": "npHavelmoorUploaderPlugin",
    "ProductName": "Havelmoor Zeredira Plugin",
    "ProductVersion": "1.2.4.0",
    "FileExtents": "",
    "FileOpenName": "Havelmoor Zeredira Plugin",
    "MIMEType": "application/x-havelmooruploaderplugin",
}

# Fixed part of the version block: versions 1.2.4.0, flags mask 0x3F, flags 0, 32-bit Windows,
# a DLL, no subtype.
PLUGIN_FIXED_VERSION = {
    "FileVersionMS": 0x00010002, "FileVersionLS": 0x00040000,
    "ProductVersionMS": 0x00010002, "ProductVersionLS": 0x00040000,
    "FileFlagsMask": 0x3F, "FileFlags": 0, "FileOS": 4, "FileType": 2, "FileSubtype": 0,
}

MACHINE_I386 = 0x14C
MACHINE_AMD64 = 0x8664

# US English.
TYPE_LIBRARY_LOCALE = 0x0409

# DLLs of the compiler's runtime that a clean Windows system does not have.
COMPILER_RUNTIME_PREFIXES = ("libstdc++", "libgcc", "libwinpthread")

COFF_SYMBOL_SIZE = 18


def imported_dlls(pe):
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    return [entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]


def exported_names(pe):
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]])
    return sorted(s.name.decode() for s in pe.DIRECTORY_ENTRY_EXPORT.symbols if s.name)


def section_names(pe):
    """The sections' names; a long name ("/<offset>") is read from the COFF string table."""
    header = pe.FILE_HEADER
    strings = header.PointerToSymbolTable + header.NumberOfSymbols * COFF_SYMBOL_SIZE
    names = []
    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode("latin-1")
        if name.startswith("/") and name[1:].isdigit() and header.PointerToSymbolTable:
            start = strings + int(name[1:])
            name = pe.__data__[start:pe.__data__.find(b"\0", start)].decode("latin-1")
        names.append(name)
    return names


def expected_hw2(machine):
    if machine == MACHINE_I386:
        return sorted(f"_{name}@{size}" for name, size in HW2_STDCALL)
    return sorted(name for name, _ in HW2_STDCALL)


def resource_data(pe, type_id, name_id):
    """The bytes of the resource of that type and id (any language), or None."""
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != type_id:
            continue
        for entry in kind.directory.entries:
            if entry.id == name_id:
                data = entry.directory.entries[0].data.struct
                return pe.get_data(data.OffsetToData, data.Size)
    return None


def string_table_entry(pe, string_id):
    """A string of the string table: block string_id // 16 + 1, entry string_id % 16."""
    block = resource_data(pe, pefile.RESOURCE_TYPE["RT_STRING"], string_id // 16 + 1)
    if block is None:
        return None
    offset = 0
    for index in range(16):
        length = int.from_bytes(block[offset:offset + 2], "little")
        text = block[offset + 2:offset + 2 + 2 * length].decode("utf-16-le")
        if index == string_id % 16:
            return text
        offset += 2 + 2 * length
    return None


def plugin_resource_failures(pe):
    failures = []
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    fixed = pe.VS_FIXEDFILEINFO[0]
    for field, want in PLUGIN_FIXED_VERSION.items():
        if getattr(fixed, field) != want:
            failures.append(f"version block {field}: {getattr(fixed, field):#x}, want {want:#x}")
    tables = [table for info in pe.FileInfo[0] if info.Key == b"StringFileInfo" for table in info.StringTable]
    if [table.LangID for table in tables] != [b"040904e4"]:
        failures.append(f"version string tables {[table.LangID for table in tables]}, want one 040904e4")
    strings = {k.decode(): v.decode() for table in tables for k, v in table.entries.items()}
    if strings != PLUGIN_VERSION_STRINGS:
        failures.append(f"version strings {strings}")
    translations = [var.entry for info in pe.FileInfo[0] if info.Key == b"VarFileInfo" for var in info.Var]
    if translations != [{b"Translation": "0x0409 0x04e4"}]:
        failures.append(f"version translation {translations}")
    if string_table_entry(pe, 100) != "npHavelmoorUploaderPlugin":
        failures.append(f"string 100: {string_table_entry(pe, 100)!r}")
    manifest = resource_data(pe, pefile.RESOURCE_TYPE["RT_MANIFEST"], 2) or b""
    if b'level="asInvoker"' not in manifest or b'uiAccess="false"' not in manifest:
        failures.append("manifest without asInvoker and uiAccess false")
    type_library = None
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.name is not None and str(kind.name) == "TYPELIB":
            type_library = next((e for e in kind.directory.entries if e.id == 1), None)
    if type_library is None:
        failures.append("no type library 1")
    else:
        data = type_library.directory.entries[0].data.struct
        blob = pe.get_data(data.OffsetToData, data.Size)
        if not blob.startswith(b"MSFT") or b"HavelmoorUploaderPluginLib" not in blob:
            failures.append("type library 1 is not the plug-in's")
        # The library's own locale (the second of the header's two locale fields; the first is
        # that of its texts).
        locale = int.from_bytes(blob[16:20], "little")
        if locale != TYPE_LIBRARY_LOCALE:
            failures.append(f"type library locale {locale:#06x}, want {TYPE_LIBRARY_LOCALE:#06x}")
    return failures


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    failures = []
    libraries = {
        "HW2Driver.dll": expected_hw2,
        "hmoordrv.dll": lambda machine: sorted(HMOOR_CDECL),
        "npHavelmoorUploaderPlugin.dll": lambda machine: sorted(PLUGIN_ENTRY_POINTS),
    }
    for relative, expected_for in libraries.items():
        pe = pefile.PE(os.path.join(build, relative))
        machine = pe.FILE_HEADER.Machine
        if machine not in (MACHINE_I386, MACHINE_AMD64):
            failures.append(f"{relative}: machine {machine:#x}")
            continue
        runtime = [name for name in imported_dlls(pe) if name.startswith(COMPILER_RUNTIME_PREFIXES)]
        if runtime:
            failures.append(f"{relative}: needs the compiler's runtime DLLs {runtime}")
        debug = [name for name in section_names(pe) if name.startswith(".debug")]
        if debug:
            failures.append(f"{relative}: not stripped, debug sections {debug}")
        got = exported_names(pe)
        want = expected_for(machine)
        if got != want:
            failures.append(f"{relative}: exports differ\n  missing {sorted(set(want) - set(got))}"
                            f"\n  extra {sorted(set(got) - set(want))}")
        if relative.startswith("npHavelmoor"):
            failures += [f"{relative}: {failure}" for failure in plugin_resource_failures(pe)]
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

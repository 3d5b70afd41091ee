#!/usr/bin/env python3
"""Checks a Windows build's DLLs statically: their export tables (with the 32-bit standard-call
decorations), and that they need no runtime DLL of the compiler.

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

MACHINE_I386 = 0x14C
MACHINE_AMD64 = 0x8664


# DLLs of the compiler's runtime that a clean Windows system does not have.
COMPILER_RUNTIME_PREFIXES = ("libstdc++", "libgcc", "libwinpthread")


def imported_dlls(pe):
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    return [entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]


def exported_names(pe):
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]])
    return sorted(s.name.decode() for s in pe.DIRECTORY_ENTRY_EXPORT.symbols if s.name)


def expected_hw2(machine):
    if machine == MACHINE_I386:
        return sorted(f"_{name}@{size}" for name, size in HW2_STDCALL)
    return sorted(name for name, _ in HW2_STDCALL)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    failures = []
    libraries = {
        "HW2Driver.dll": expected_hw2,
        "hmoordrv.dll": lambda machine: sorted(HMOOR_CDECL),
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
        got = exported_names(pe)
        want = expected_for(machine)
        if got != want:
            failures.append(f"{relative}: exports differ\n  missing {sorted(set(want) - set(got))}"
                            f"\n  extra {sorted(set(got) - set(want))}")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

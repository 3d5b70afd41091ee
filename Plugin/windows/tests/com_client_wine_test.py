#!/usr/bin/env python3
"""The plug-in's ActiveX control under wine64, driven through COM by com_client_probe against the
HW2 simulator (loopback TCP) through the real HW2Driver.dll: the library registered with regsvr32,
the control created by its ProgID, its script members called through IDispatch. Device list,
information, clock, settings and the series of two measurements must match the simulator; wrong
arguments and foreign pages are refused without any callback; every call is answered exactly
once, on the calling thread.

usage: com_client_wine_test.py <com_client_probe.exe> <hw2-simulator> <source folder> <folder of the DLLs>
"""
import base64
import json
import os
import shutil
import struct
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(sys.argv[3], "testsupport", "windows"))
sys.path.insert(0, os.path.join(sys.argv[3], "HW2Driver", "tests", "windows"))
from hw2_wine_test import start_simulator  # noqa: E402
from wine_harness import Checks, WinePrefix, probe_steps  # noqa: E402

LIBRARY = r"C:\Plugins\npHavelmoorUploaderPlugin.dll"
REFUSED_PAGE = "This page may not use the plug-in"


def series(text):
    packed = zlib.decompress(base64.b64decode(text))
    return list(struct.unpack(f">{len(packed) // 2}H", packed))


def answer(checks, steps, step, outcome):
    """The one argument of the step's answer through that callback, checked to be on the calling thread."""
    got = steps.get(step, {}).get(outcome)
    if got is None:
        checks.equal(f"{step}: {outcome} answer", steps.get(step), f"a {outcome} answer")
        return None
    checks.equal(f"{step}: answered on the calling thread", got["onCallingThread"], True)
    checks.equal(f"{step}: one argument", len(got["arguments"]), 1)
    return got["arguments"][0]


def main():
    probe, simulator, dlls = sys.argv[1], sys.argv[2], sys.argv[4]
    checks = Checks()
    with WinePrefix() as prefix, tempfile.TemporaryDirectory() as folder:
        plugins = os.path.join(prefix.folder, "drive_c", "Plugins")
        os.makedirs(plugins)
        for dll in ("npHavelmoorUploaderPlugin.dll", "HW2Driver.dll"):
            shutil.copy(os.path.join(dlls, dll), plugins)
        code, _ = prefix.run("regsvr32", "/s", LIBRARY)
        checks.equal("regsvr32", code, 0)
        # Windows merges the user's classes into the class root; Wine's COM reads only the
        # machine's, so the user's registration is copied there for this test.
        code, _ = prefix.run("reg", "copy", r"HKCU\Software\Classes", r"HKLM\Software\Classes", "/s", "/f")
        checks.equal("user classes copied for Wine's class root", code, 0)

        expected_path = os.path.join(folder, "expected.json")
        process, port = start_simulator(simulator, expected_path)
        with open(expected_path) as f:
            recorder = json.load(f)["recorders"][0]
        serial = recorder["instanceId"][:12].upper().rstrip("X")
        measurements = recorder["measurements"]
        try:
            code, output = prefix.run(probe, serial, str(measurements[0]["id"]), str(measurements[1]["id"]),
                                      env={"HW2_SIMULATOR_SOCKET": port})
        finally:
            process.terminate()
            process.wait()
    checks.equal("probe exit code", code, 0)
    steps = probe_steps(output)
    checks.equal("probe ran to its end", "done" in steps, True)

    checks.equal("version", steps.get("version", {}).get("result"), "1.2.4.0")
    checks.equal("version cannot be assigned", "refused" in steps.get("versionAssigned", {}), True)
    checks.equal("version after assignment", steps.get("versionAfterAssignment", {}).get("result"), "1.2.4.0")

    checks.equal("getDeviceCount", answer(checks, steps, "getDeviceCount", "success"), {"deviceCount": 1})
    checks.equal("getDeviceSerialNumbers", answer(checks, steps, "getDeviceSerialNumbers", "success"),
                 {"serialNumbers": [serial]})
    devices = answer(checks, steps, "getDeviceList", "success") or [{}]
    checks.equal("getDeviceList: one recorder", len(devices), 1)
    checks.equal("getDeviceList: read", devices[0].get("readingSuccess"), "true")
    checks.equal("getDeviceList: measurements", [h["guid"] for h in devices[0].get("logHeaders", [])],
                 [m["id"] for m in measurements])
    information = answer(checks, steps, "getDeviceInformation", "success") or {}
    checks.equal("getDeviceInformation: serial", information.get("deviceStatus", {}).get("deviceSerial"),
                 recorder["instanceId"][:12])

    checks.equal("setDeviceTime", answer(checks, steps, "setDeviceTime", "success"), {})
    checks.equal("setDeviceTime out of range", answer(checks, steps, "setDeviceTimeOutOfRange", "error"), {})
    checks.equal("setDeviceSettings", answer(checks, steps, "setDeviceSettings", "success"), {})
    after = answer(checks, steps, "getDeviceInformationAfterwards", "success") or {}
    settings = after.get("deviceSettings", {})
    checks.equal("settings written", (settings.get("timeZone"), settings.get("ledBrightnessNormal"),
                                      settings.get("nightMode")), (5, 40, "true"))
    clock = after.get("deviceStatus", {}).get("deviceTime", {})
    checks.equal("clock set", (clock.get("year"), clock.get("mon"), clock.get("mday"), clock.get("hour")),
                 (2025, 6, 15, 12))

    rr = answer(checks, steps, "getRrData", "success") or {}
    elements = rr.get("elements", [])
    checks.equal("getRrData: two elements", len(elements), 2)
    for element, measurement, start in zip(elements, measurements, ("1394010422000", "1394096822000")):
        checks.equal(f"getRrData {measurement['id']}: series",
                     series(element["ibiData"]), [b for b in measurement["beats"] if b != 0])
        checks.equal(f"getRrData {measurement['id']}: start", element["startTime"], start)

    for step in ("oneCallback", "threeArguments", "numberForText"):
        checks.equal(f"{step} refused", steps.get(step, {}).get("refused", {}).get("message"), "Invalid arguments")
    for step in ("otherOrigin", "otherOriginVersion", "backslashUserInfo", "backslashUserInfoVersion", "noSite",
                 "noSiteVersion"):
        checks.equal(f"{step} refused", steps.get(step, {}).get("refused", {}).get("message"), REFUSED_PAGE)
    refused = {"oneCallback", "threeArguments", "numberForText", "otherOrigin", "backslashUserInfo", "noSite"}
    for step, outcome in steps.items():
        if "calls" in outcome:
            calls = outcome["calls"]["success"] + outcome["calls"]["error"]
            checks.equal(f"{step}: answers", calls, 0 if step in refused else 1)
    if checks.failures:
        print(output)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())

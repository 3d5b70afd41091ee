#!/usr/bin/env python3
"""The plug-in's NPAPI entry points under wine64: a minimal browser (npapi_host_probe) loads the
library through NP_GetEntryPoints and NP_Initialize, makes an instance of the MIME type on the
service's page and reads `version` and calls `getDeviceCount` on its scriptable object, against
the HW2 simulator (loopback TCP) through the real HW2Driver.dll. The answer comes once, on the
browser's main thread; wrong arguments and a foreign page are refused without any callback, also
when the page's address carries user information or a backslash a browser reads as a slash.

usage: npapi_host_wine_test.py <npapi_host_probe.exe> <hw2-simulator> <source folder> <folder of the DLLs>
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[3], "testsupport", "windows"))
sys.path.insert(0, os.path.join(sys.argv[3], "HW2Driver", "tests", "windows"))
from hw2_wine_test import start_simulator  # noqa: E402
from wine_harness import Checks, WinePrefix, probe_steps  # noqa: E402

REFUSED_PAGE = {"message": "This page may not use the plug-in"}


def main():
    probe, simulator, dlls = sys.argv[1], sys.argv[2], sys.argv[4]
    checks = Checks()
    with WinePrefix() as prefix, tempfile.TemporaryDirectory() as folder:
        process, port = start_simulator(simulator, os.path.join(folder, "expected.json"))
        try:
            code, output = prefix.run(probe, os.path.join(dlls, "npHavelmoorUploaderPlugin.dll"),
                                      env={"HW2_SIMULATOR_SOCKET": port})
        finally:
            process.terminate()
            process.wait()
    steps = probe_steps(output)
    checks.equal("exit code", code, 0)
    want = {
        "getEntryPoints": {"result": 0},
        "initialize": {"result": 0},
        "name": {"result": "Havelmoor Zeredira Plugin"},
        "shutdown": {"result": 0},
        "done": {"result": True},
    }
    # The service's page, also with user information before its host and as a blob: page, and
    # foreign pages, also one that names the service as its user information, one whose backslash
    # ends the host, a foreign blob: page and a blob: page in a blob: page.
    for page in ("service", "visitor", "serviceBlob"):
        want.update({
            f"{page}.new": {"result": 0},
            f"{page}.version": {"result": "1.2.4.0"},
            f"{page}.getDeviceCount": {
                "result": None,
                "success": {"onMainThread": True, "arguments": [{"deviceCount": 1}]},
                "calls": {"success": 1, "error": 0},
            },
            f"{page}.oneCallback": {"refused": {"message": "Invalid arguments"}},
        })
    for page in ("otherOrigin", "serviceAsUserInfo", "backslashUserInfo", "otherBlob", "nestedBlob"):
        want.update({
            f"{page}.new": {"result": 0},
            f"{page}.version": {"refused": REFUSED_PAGE},
            f"{page}.getDeviceCount": {"refused": REFUSED_PAGE, "calls": {"success": 0, "error": 0}},
            f"{page}.oneCallback": {"refused": REFUSED_PAGE},
        })
    checks.equal("steps", steps, want)
    if checks.failures:
        print(output)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())

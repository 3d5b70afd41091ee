#!/usr/bin/env python3
"""HW2Driver.dll under wine64: with no recorder and no simulator it answers "none"; over the
simulator link (loopback TCP) it lists the simulated recorder and decodes its measurements
exactly to the simulator's values, handing out the list and the series as fixed GlobalAlloc
blocks, and refuses a position or serial that has no recorder.

usage: hw2_wine_test.py <hw2_probe.exe> <hw2-simulator> <source folder>
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[3], "testsupport", "windows"))
from wine_harness import Checks, WinePrefix, int_list, key_values  # noqa: E402

# What a position or serial without a recorder answers (0, or -1 for the clock and defaults).
REFUSALS = {
    "refused.statusByIndex": "0",
    "refused.statusBySerial": "0",
    "refused.timeByIndex": "-1",
    "refused.defaultsBySerial": "-1",
}


def start_simulator(simulator, expected_path):
    process = subprocess.Popen(
        [simulator, "--tcp-port", "0", "--recorders", "1", "--measurements", "2", "--beats", "120",
         "--expected", expected_path],
        stdout=subprocess.PIPE, text=True)
    ready = process.stdout.readline().split()
    if not ready or ready[0] != "ready" or not ready[-1].startswith("127.0.0.1:"):
        process.kill()
        raise RuntimeError(f"simulator did not start: {ready}")
    return process, ready[-1].split(":")[1]


def main():
    probe, simulator = sys.argv[1], sys.argv[2]
    checks = Checks()
    with WinePrefix() as prefix, tempfile.TemporaryDirectory() as folder:
        # No simulator named and no recorder on USB.
        code, output = prefix.run(probe, env={"HW2_SIMULATOR_SOCKET": ""})
        none = key_values(output)
        checks.equal("exit code without recorder", code, 0)
        checks.equal("count without recorder", none.get("count"), "0")
        checks.equal("serials without recorder", none.get("serialCount"), "0")
        for key, want in REFUSALS.items():
            checks.equal(f"{key} without recorder", none.get(key), want)

        expected_path = os.path.join(folder, "expected.json")
        process, port = start_simulator(simulator, expected_path)
        try:
            code, output = prefix.run(probe, env={"HW2_SIMULATOR_SOCKET": port})
        finally:
            process.terminate()
            process.wait()
        got = key_values(output)
        with open(expected_path) as f:
            expected = json.load(f)["recorders"]
        checks.equal("exit code", code, 0)
        checks.equal("count", got.get("count"), str(len(expected)))
        for i, recorder in enumerate(expected):
            serial = recorder["instanceId"].lower()[:12]
            checks.equal(f"serial {i}", got.get(f"serial.{i}"), serial)
            checks.equal(f"status {i}", got.get(f"status.{i}"), "1")
            checks.equal(f"status serial {i}", got.get(f"status.{i}.serial"), recorder["instanceId"][:12])
            checks.equal(f"measurements {i}", got.get(f"measurements.{i}"), str(len(recorder["measurements"])))
            checks.equal(f"measurement list {i} from GlobalAlloc", got.get(f"measurements.{i}.globalBlock"), "1")
            for m in recorder["measurements"]:
                key = f"measurement.{m['id']}"
                checks.equal(f"{key} read", got.get(f"{key}.read"), "1")
                for series in ("beats", "rrValues", "x", "y", "z"):
                    checks.equal(f"{key} {series}", int_list(got.get(f"{key}.{series}", "")), m[series])
                checks.equal(f"{key} series from GlobalAlloc", got.get(f"{key}.globalBlocks"), "1")
                checks.equal(f"{key} freed", got.get(f"{key}.freed"), "1")
        for key, want in REFUSALS.items():
            checks.equal(key, got.get(key), want)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())

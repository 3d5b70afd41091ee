#!/usr/bin/env python3
"""hmoordrv.dll under wine64 finds the first-generation simulator through the registry (a
recorder bridge whose FriendlyName names COM5) on a Wine COM port mapped to the simulator's
pseudo-terminal, and reads its settings and a measurement. Two more simulated recorders sit on
ports that the registry lists under a foreign instance key and under a bridge key with an
interface suffix: discovery passes over both.

usage: hmoor_wine_test.py <hmoor_probe.exe> <hmoor-sim> <source folder>
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(sys.argv[3], "testsupport", "windows"))
from wine_harness import Checks, WinePrefix, int_list, key_values  # noqa: E402

RR = [812, 799, 845, 1020, 640, 777]
START = "03050902030114"  # second, minute, hour, day, month, weekday, year - 2000
END = "03150902030114"

BRIDGE = r"HKLM\SYSTEM\CurrentControlSet\Enum\USB\VID_10C4&PID_EA60"


def main():
    probe, simulator = sys.argv[1], sys.argv[2]
    checks = Checks()
    recorder = subprocess.Popen(
        [simulator, "--serial=4711", "--user-name=Wine Tester",
         f"--measurement={START} {END} {','.join(map(str, RR))}"],
        stdout=subprocess.PIPE, text=True)
    # A second recorder whose ports the registry lists in ways discovery must pass over.
    ignored = [subprocess.Popen([simulator, f"--serial={serial}"], stdout=subprocess.PIPE, text=True)
               for serial in (4712, 4713)]
    try:
        terminal = recorder.stdout.readline().strip()
        with WinePrefix() as prefix:
            for number, process in [(5, recorder), (6, ignored[0]), (7, ignored[1])]:
                if number != 5:
                    prefix.map_com_port(number, process.stdout.readline().strip())
                prefix.reg_add(r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM", rf"\Device\Serial{number}", f"COM{number}")
            prefix.map_com_port(5, terminal)
            prefix.reg_add(BRIDGE + r"\HV_0001", "FriendlyName", "Recorder bridge (COM5)")
            # An instance key without the recorder prefix is not a recorder's.
            prefix.reg_add(BRIDGE + r"\OTHER01", "FriendlyName", "Other bridge (COM6)")
            # The product identifier must be the whole rest of the key's name.
            prefix.reg_add(BRIDGE + r"&MI_00\HV_0002", "FriendlyName", "Recorder bridge (COM7)")
            code, output = prefix.run(probe, env={"HMOORDRV_WAIT_SCALE": "0.01", "HMOORDRV_PORTS": ""})
    finally:
        for process in [recorder, *ignored]:
            process.terminate()
            process.wait()
    got = key_values(output)
    checks.equal("exit code", code, 0)
    checks.equal("discovery", got.get("discovery"), "0")
    checks.equal("count", got.get("count"), "1")
    checks.equal("settings", got.get("settings"), "0")
    checks.equal("user name", got.get("settings.userName"), "Wine Tester")
    checks.equal("measurement count", got.get("settings.measurementCount"), "1")
    checks.equal("info", got.get("info"), "0")
    checks.equal("first clock", int_list(got.get("info.first", "")), [3, 5, 9, 2, 3, 14])
    checks.equal("data length", got.get("info.dataLength"), str(2 * len(RR)))
    checks.equal("data", got.get("data"), "0")
    checks.equal("data values", int_list(got.get("data.values", "")), RR)
    checks.equal("selecting past the list", got.get("refused.index"), "1")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())

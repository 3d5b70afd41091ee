#!/usr/bin/env python3
"""Feeds well-formed, malformed, oversized and forged frames to the real native host.

usage: host_protocol_test.py HOST ALLOWED_ORIGIN
"""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../testsupport/python"))
from case_table import run_table  # noqa: E402
from native_frames import frame, read_frames  # noqa: E402

HOST, ORIGIN = sys.argv[1], sys.argv[2]


OPEN = {"type": "open", "origin": ORIGIN}
VERSION = {"type": "get", "id": 900, "name": "version"}
deep = []
for _ in range(40):
    deep = [deep]

NULL = None
# A call with a lone UTF-16 surrogate in a text (as JSON escapes write it, and as raw bytes) and a
# call with a 2 MB argument: each is refused under its own id, and the host stays up.
LONE_SURROGATE = b'{"type":"call","id":31,"member":"getDeviceInformation","args":["HW2PAGE00001\\ud800"]}'
LONE_SURROGATE_BYTES = b'{"type":"call","id":32,"member":"clearDevice","args":["HW2PAGE00001\xed\xa0\x80"]}'
ID_AFTER_ARGUMENTS = b'{"args":["a\\udfff", {"id": 3}],"member":"clearDevice","id" : 33,"type":"call"}'
LARGE = {"type": "call", "id": 34, "member": "getDeviceInformation", "args": ["x" * (2 * 1024 * 1024)]}
LARGE_AFTER = {"args": [{"id": 1, "guid": "}" * (2 * 1024 * 1024)}], "member": "getRrData", "id": 35,
               "type": "call"}
LARGE_CUT = frame(LARGE)[:600 * 1024]

# (name, frames after which the host gets nothing more, the ids of the refusals expected in
#  order (NULL where the host cannot tell which call it was), exit status, whether the closing
#  version read is answered, i.e. the host stayed up). Every refusal carries the empty map; the
#  cases differ in their ids, the host's exit and whether it answers on.
CASES = [
    ("well-formed page", [frame(OPEN), frame(VERSION)], [], 0, True),
    ("no input at all", [], [], 0, False),
    ("not JSON", [frame(OPEN), frame(b"{oops"), frame(VERSION)], [NULL], 0, True),
    ("not an object", [frame(OPEN), frame([1, 2]), frame(VERSION)], [NULL], 0, True),
    ("invalid UTF-8", [frame(OPEN), frame(b'{"type":"\xff"}'), frame(VERSION)], [NULL], 0, True),
    ("no type", [frame(OPEN), frame({"id": 1}), frame(VERSION)], [1], 0, True),
    ("unknown type", [frame(OPEN), frame({"type": "eval", "id": 1}), frame(VERSION)], [1], 0, True),
    ("call before open", [frame({"type": "call", "id": 1, "member": "getDeviceCount", "args": []}),
                          frame(OPEN), frame(VERSION)], [1], 0, True),
    ("second open", [frame(OPEN), frame(OPEN), frame(VERSION)], [NULL], 0, True),
    ("unknown member", [frame(OPEN), frame({"type": "call", "id": 1, "member": "system", "args": []}),
                        frame(VERSION)], [1], 0, True),
    ("id not a number", [frame(OPEN), frame({"type": "call", "id": "x", "member": "getDeviceCount",
                                             "args": []}), frame(VERSION)], [NULL], 0, True),
    ("negative id", [frame(OPEN), frame({"type": "call", "id": -4, "member": "getDeviceCount",
                                         "args": []}), frame(VERSION)], [NULL], 0, True),
    ("arguments not a list", [frame(OPEN), frame({"type": "call", "id": 1, "member": "clearDevice",
                                                  "args": "0"}), frame(VERSION)], [1], 0, True),
    ("too many arguments", [frame(OPEN), frame({"type": "call", "id": 1, "member": "clearDevice",
                                                "args": list(range(50))}), frame(VERSION)], [1], 0, True),
    ("nested too deeply", [frame(OPEN), frame({"type": "call", "id": 1, "member": "clearDevice",
                                               "args": [deep]}), frame(VERSION)], [1], 0, True),
    ("unknown property", [frame(OPEN), frame({"type": "get", "id": 1, "name": "secret"}),
                          frame(VERSION)], [1], 0, True),
    ("lone surrogate escaped", [frame(OPEN), frame(LONE_SURROGATE), frame(VERSION)], [31], 0, True),
    ("lone surrogate as bytes", [frame(OPEN), frame(LONE_SURROGATE_BYTES), frame(VERSION)], [32], 0, True),
    ("id after a malformed argument", [frame(OPEN), frame(ID_AFTER_ARGUMENTS), frame(VERSION)], [33], 0, True),
    ("a refused id is not taken again", [frame(OPEN), frame(LONE_SURROGATE), frame(LONE_SURROGATE),
                                         frame(VERSION)], [31, NULL], 0, True),
    ("2 MB argument", [frame(OPEN), frame(LARGE), frame(VERSION)], [34], 0, True),
    ("2 MB argument before the id", [frame(OPEN), frame(LARGE_AFTER), frame(VERSION)], [35], 0, True),
    ("forged origin", [frame({"type": "open", "origin": "http://localhost:" + ORIGIN.rsplit(":", 1)[1]}),
                       frame(VERSION)], [NULL], 1, False),
    ("origin not text", [frame({"type": "open", "origin": 7}), frame(OPEN), frame(VERSION)], [NULL], 0, True),
    ("oversized frame", [frame(OPEN), struct.pack("=I", 0xFFFFFFF0) + b"{}"], [NULL], 1, False),
    ("just over the limit", [frame(OPEN), struct.pack("=I", 1024 * 1024 + 1)], [NULL], 1, False),
    ("oversized and cut short", [frame(OPEN), LARGE_CUT], [34], 1, False),
    ("cut short", [frame(OPEN), struct.pack("=I", 100) + b'{"type"'], [NULL], 1, False),
    ("cut in the length", [frame(OPEN), b"\x05\x00"], [NULL], 1, False),
]


def run_case(name, frames, refused_ids, status, stays_up):
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, ZEREDIRA_PLUGIN_DATA_HOME=home, HOME=home,
                   HW2_SIMULATOR_SOCKET=os.path.join(home, "none.sock"))
        done = subprocess.run([HOST], input=b"".join(frames), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=env, timeout=60)
    messages = read_frames(done.stdout)
    problems = []
    refusals = [m for m in messages if m.get("type") == "refused"]
    refused = [m.get("id") for m in refusals]
    if refused != refused_ids:
        problems.append(f"refusals for ids {refused}, expected {refused_ids}")
    # The page's error callback gets the value: the empty map, never a reason.
    for m in refusals:
        if m != {"type": "refused", "id": m.get("id"), "value": {}}:
            problems.append(f"refusal {m} is not the empty map under its id")
    # Why each was refused stays in the host's own log, one line per refusal naming its call.
    logged = [line for line in done.stderr.decode(errors="replace").splitlines()
              if line.startswith("native host: refused ")]
    named = [f"native host: refused {'a message' if i is NULL else f'call {i}'}: " for i in refused]
    if len(logged) != len(named) or not all(line.startswith(n) and len(line) > len(n)
                                            for line, n in zip(logged, named)):
        problems.append(f"log lines {logged}, expected one with a reason for each of {refused}")
    if done.returncode != status:
        problems.append(f"exit status {done.returncode}, expected {status}")
    answered = any(m.get("type") == "value" and m.get("id") == 900 for m in messages)
    if answered != stays_up:
        problems.append("version read " + ("not " if stays_up else "") + "answered")
    if stays_up and not any(m.get("type") == "ready" for m in messages):
        problems.append("no ready message")
    for m in messages:
        if m.get("type") == "value" and m.get("value") != "1.2.4.0":
            problems.append(f"version {m.get('value')!r}")
    return [f"{name}: {p} (messages {messages})" for p in problems]


run_table(CASES, run_case)

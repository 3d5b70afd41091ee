#!/usr/bin/env python3
"""The Windows options store under wine64: a first process stores options in a new SQLite file
(one OK with a value too long stores none of its values) and the proxy password, with letters
outside ASCII, in the Credential Manager; a second process, as after a restart, reads them back.
The file holds the options' rows and no password. Proxy passwords of 257 and 1,280 characters
(the Credential Manager's limit) are kept whole; one of 1,281 is refused as a failed save that
keeps the earlier password and the earlier rows.

usage: options_wine_test.py <options_probe.exe> <source folder> <deploy folder (the DLLs)>
"""
import os
import sqlite3
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[2], "testsupport", "windows"))
from wine_harness import Checks, WinePrefix, key_values  # noqa: E402

PASSWORD = "pä€ss 日本"


def decoded(values):
    return {key: bytes.fromhex(value).decode() for key, value in values.items()}


def password_of_length(length):
    return ("pä€日x" * length)[:length]


def check_password_lengths(checks, prefix, probe, windows_file, database):
    for length, stored, kept in ((257, "yes", 257), (1280, "yes", 1280), (1281, "no", 1280)):
        label = f"password of {length}"
        code, output = prefix.run(probe, "password", windows_file, str(length))
        checks.equal(f"{label}: exit code", code, 0)
        checks.equal(f"{label}: save", decoded(key_values(output)), {"stored": stored, "limit": "1280"})
        code, output = prefix.run(probe, "read", windows_file)
        read = decoded(key_values(output))
        checks.equal(f"{label}: read back", (len(read.get("password", "")), read.get("password")),
                     (kept, password_of_length(kept)))
        checks.equal(f"{label}: credential", read.get("credential") == password_of_length(kept), True)
        with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as connection:
            rows = dict(connection.execute("SELECT OptionKey, OptionValue FROM Da_Option"))
        checks.equal(f"{label}: no password in the file", "ProxyPassword" in rows, False)


def main():
    probe = sys.argv[1]
    checks = Checks()
    dlls = "Z:" + sys.argv[3].replace("/", "\\")
    with tempfile.TemporaryDirectory() as folder, WinePrefix({"WINEPATH": dlls}) as prefix:
        database = os.path.join(folder, "Data", "havelmoor.ib")
        windows_file = "Z:" + database.replace("/", "\\")
        code, output = prefix.run(probe, "write", windows_file)
        checks.equal("write exit code", code, 0)
        checks.equal("write output", decoded(key_values(output)), {})
        code, output = prefix.run(probe, "read", windows_file)
        checks.equal("read exit code", code, 0)
        checks.equal("read back", decoded(key_values(output)), {
            "language": "2", "address": "proxy.example", "password": PASSWORD,
            "unused": "default", "credential": PASSWORD})
        with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as connection:
            rows = dict(connection.execute("SELECT OptionKey, OptionValue FROM Da_Option"))
        checks.equal("rows", rows, {"ApplicationLanguage": "2", "ProxyAddress": "proxy.example"})
        check_password_lengths(checks, prefix, probe, windows_file, database)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())

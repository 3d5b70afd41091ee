#!/usr/bin/env python3
"""The include-cycle check of the program's folders: small trees with and without a cycle, then
the program's own tree.

usage: include_layers_test.py CHECK_SCRIPT PROGRAM_TREE
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../testsupport/python"))
from case_table import run_table  # noqa: E402

CHECK, PROGRAM_TREE = sys.argv[1:3]

# Each case: name, files of the tree {path: includes}, expected exit status, lines the output
# must hold.
CASES = [
    ("layers without a cycle",
     {"low/A.h": [], "mid/B.h": ["low/A.h"], "top/C.cpp": ["mid/B.h", "low/A.h", "top/C.h"], "top/C.h": []},
     0, ["3 folders"]),
    ("two folders including each other",
     {"files/Reader.cpp": ["recorders/Element.h"], "recorders/Element.h": [],
      "recorders/Reading.cpp": ["files/Reader.h"], "files/Reader.h": []},
     1, ["include cycle: files -> recorders -> files",
         "recorders/Reading.cpp:1 includes files/Reader.h  <- closes the cycle"]),
    ("a ring of three through an include relative to the file",
     {"a/A.cpp": ["b/B.h"], "b/B.h": ["../c/C.h"], "c/C.h": ["a/A.h"], "a/A.h": []},
     1, ["include cycle: a -> b -> c -> a", "c/C.h:1 includes a/A.h  <- closes the cycle"]),
    ("shell's subfolders are folders of their own",
     {"shell/common/X.h": ["shell/texts/Y.h"], "shell/texts/Y.h": ["shell/common/Z.h"], "shell/common/Z.h": []},
     1, ["include cycle: shell/common -> shell/texts -> shell/common"]),
    ("includes outside the tree and the tree's own files are no edges",
     {"main.cpp": ["a/A.h"], "a/A.h": ["platform/core/DateTime.h", "b/B.h"], "b/B.h": ["main.cpp", "QString"]},
     0, ["2 folders"]),
]


def make_tree(root, files):
    for path, includes in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.writelines(f'#include "{name}"\n' for name in includes)


def check(tree):
    done = subprocess.run([sys.executable, CHECK, tree], stdout=subprocess.PIPE, text=True, timeout=60)
    return done.returncode, done.stdout


def run_case(name, files, status, lines):
    with tempfile.TemporaryDirectory() as tree:
        make_tree(tree, files)
        got_status, output = check(tree)
    problems = [f"{name}: exit {got_status}, expected {status}"] if got_status != status else []
    problems += [f"{name}: output lacks {line!r}:\n{output}" for line in lines if line not in output]
    return problems


def run_program_tree():
    status, output = check(PROGRAM_TREE)
    return [] if status == 0 else [f"the program's tree:\n{output}"]


CASES.append(("the program's own tree",))
run_table(CASES, lambda name, *rest: run_case(name, *rest) if rest else run_program_tree())

#!/usr/bin/env python3
"""Checks that the desktop program's folders include each other without a cycle.

A folder is a top-level folder of the program's tree (shell's subfolders count one by one). An
include names a file of that tree, relative to the tree or to the including file's folder; other
includes (platform, test support, system headers) are not edges. On a cycle it prints the
folders of one cycle with an include for each step, the last being one that closes it, and
exits 1.

usage: check-include-layers.py [TREE]   (default: uploader/ beside this script's folder)
"""
import os
import re
import sys

SPLIT_FOLDERS = {"shell"}
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    """The folder that a file (relative to the tree) belongs to, or None for the tree's own
    top-level files."""
    parts = path.split("/")
    if len(parts) == 1:
        return None
    if parts[0] in SPLIT_FOLDERS and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return parts[0]


def include_edges(tree):
    """{folder: {folder it includes: (file, line, included file)}}, one include per pair."""
    files = set()
    for root, _, names in os.walk(tree):
        for name in names:
            if name.endswith(SOURCE_ENDINGS):
                files.add(os.path.relpath(os.path.join(root, name), tree).replace(os.sep, "/"))
    edges = {}
    for path in sorted(files):
        source = folder_of(path)
        if source is None:
            continue
        with open(os.path.join(tree, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                named = match.group(1)
                beside = os.path.normpath(os.path.join(os.path.dirname(path), named)).replace(os.sep, "/")
                target = beside if beside in files else named if named in files else None
                if target is None:
                    continue
                destination = folder_of(target)
                if destination is not None and destination != source:
                    edges.setdefault(source, {}).setdefault(destination, (path, number, target))
    return edges


def find_cycle(edges):
    """A list of folders [a, b, ..., a] that include each other in a ring, or None."""
    state = {}  # folder -> "open" while on the walk, "done" after
    trail = []

    def walk(folder):
        state[folder] = "open"
        trail.append(folder)
        for target in sorted(edges.get(folder, {})):
            if state.get(target) == "open":
                return trail[trail.index(target):] + [target]
            if target not in state:
                found = walk(target)
                if found:
                    return found
        trail.pop()
        state[folder] = "done"
        return None

    for folder in sorted(edges):
        if folder not in state:
            found = walk(folder)
            if found:
                return found
    return None


def main():
    tree = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "uploader")
    if not os.path.isdir(tree):
        print(f"no such folder: {tree}")
        return 2
    edges = include_edges(tree)
    cycle = find_cycle(edges)
    if cycle is None:
        folders = sorted(set(edges) | {t for targets in edges.values() for t in targets})
        print(f"{len(folders)} folders of {os.path.normpath(tree)} include each other without a cycle")
        return 0
    print("include cycle: " + " -> ".join(cycle))
    steps = list(zip(cycle, cycle[1:]))
    for index, (source, target) in enumerate(steps):
        path, number, included = edges[source][target]
        closing = "  <- closes the cycle" if index == len(steps) - 1 else ""
        print(f"  {path}:{number} includes {included}{closing}")
    return 1


if __name__ == "__main__":
    sys.exit(main())

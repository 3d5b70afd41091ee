#!/usr/bin/env python3
"""Writes data.xml files of the shapes that make the parser keep or look up too much, into the
folder given (default build/bench/hostile): distinct names, distinct prefixes, an unclosed quote
in the XML declaration, deep namespace declarations, and shapes just within the bounds that are
read whole. Read each with build/bench/hvx_read_file under /usr/bin/time -v."""
import pathlib
import sys

HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n'
PERSON = "<Person><PersonBackgroundInfo><Firstname>A</Firstname></PersonBackgroundInfo>"


def numbered(size, make):
    parts, total, i = [], 0, 0
    while total < size:
        part = make(i)
        parts.append(part)
        total += len(part)
        i += 1
    return "".join(parts)


def namespace_levels(levels, declarations):
    return "".join("<a" + "".join(" xmlns:p%d='u%d'" % (i, level) for i in range(declarations)) + ">"
                   for level in range(levels))


def shapes():
    mb = 1000 * 1000
    yield "distinct-names", HEAD + "<Hvx>" + numbered(int(6.6 * mb), lambda i: "<n%d/>" % i) + "</Hvx>"
    yield "distinct-prefixes", HEAD + "<Hvx>" + numbered(
        int(6.5 * mb), lambda i: "<p%d:a xmlns:p%d='u'/>" % (i, i)) + "</Hvx>"
    yield "declaration-quote", '<?xml version="1.0" encoding="UTF-8?>\n<Hvx>' + "a" * int(1.4 * mb) + "</Hvx>"
    levels = namespace_levels(250, 950)
    yield "namespace-depth", HEAD + "<Hvx>" + levels + "<p1:b/>" * ((int(3.3 * mb) - len(levels)) // 7)
    # Within the bounds: read whole.
    yield "names-within-bounds", HEAD + "<Hvx>" + PERSON + "".join("<n%d/>" % i for i in range(1000)) + \
        "<n1 a='1'/>" * (6 * mb // 11) + "</Person></Hvx>"
    inner = namespace_levels(16, 4)
    yield "namespaces-within-bounds", HEAD + "<Hvx>" + PERSON + inner + "<p3:b p2:x='1'/>" * (3 * mb // 16) + \
        "</a>" * 16 + "</Person></Hvx>"


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench/hostile")
    folder.mkdir(parents=True, exist_ok=True)
    for name, text in shapes():
        (folder / (name + ".xml")).write_text(text, encoding="utf-8")
        print(folder / (name + ".xml"), len(text))


if __name__ == "__main__":
    main()

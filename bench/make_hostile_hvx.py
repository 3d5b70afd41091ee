#!/usr/bin/env python3
"""Writes data.xml files of the shapes that make the parser keep or look up too much, into the
folder given (default build/bench/hostile): distinct names, distinct prefixes, an unclosed quote
in the XML declaration, deep namespace declarations (also apart by the XML 1.1 spaces NEL, LSEP
and 0x85 in ISO-8859-1, declared or read on the import's forced second scan), one long element
name with many attributes, shapes just within the bounds that are read whole, and plain
measurements of the same sizes to compare with. Read each with build/bench/hvx_read_file under
/usr/bin/time -v.

Names the parser hashes alike (element names, the attributes of one tag, namespace prefixes) are
refused; as many as one bucket may hold, repeated, are read whole. With --compare BINARY the
script writes only those shapes, each with a plain measurement of its size, reads each pair in
turn with BINARY (build/bench/hvx_read_file) and prints the CPU of both and their ratio; pin it
with taskset."""
import pathlib
import re
import subprocess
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


def separated_levels(levels, declarations, separator, size):
    """Levels declaring namespaces apart by the separator, then elements whose prefix is declared
    only on the first level, to size characters."""
    level = "<n" + "".join(separator + "xmlns:p%d='urn:%d'" % (i, i) for i in range(declarations)) + ">"
    text = "<Hvx><n" + separator + "xmlns:q='urn:q'>" + level * (levels - 1)
    end = "</n>" * levels + "</Hvx>"
    return text + "<q:a/>" * ((size - len(text) - len(end)) // 6) + end


def short_attributes(count, quotes):
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    seconds = letters + "0123456789"
    names = list(letters) + [a + b for a in letters for b in seconds]
    return "".join(" %s=%s" % (name, quotes) for name in names[:count])


def plain(size):
    """A measurement of beats and acceleration text, to size characters."""
    head = HEAD + "<Hvx>" + PERSON + ("<Measurement><MeasurementInfo><StartDate>11.09.2015</StartDate>"
                                      "<StartTime>07:05:30</StartTime></MeasurementInfo>")
    beats = "".join("<RR>%d</RR>" % (800 + i % 400) for i in range(80000))
    acc = ("<AccelerationData><SampleRate>0.02</SampleRate><ValueRangeBits>16</ValueRangeBits>"
           "<Gscale>8</Gscale><Acceleration>")
    tail = "</Acceleration></AccelerationData></Measurement></Person></Hvx>"
    samples = []
    total = len(head) + len(beats) + len(acc) + len(tail)
    i = 0
    while total < size:
        sample = "%d,%d,%d;" % (i % 200 - 100, 1000 + i % 50, i % 200)
        samples.append(sample)
        total += len(sample)
        i += 1
    return head + beats + acc + "".join(samples) + tail


def colliding(count, start=""):
    """Names the parser hashes alike: "az" and "bT" hash alike after the same start."""
    return [start + "".join("az" if (i >> block) & 1 else "bT" for block in range(10)) for i in range(count)]


def repeated_to(size, head, unit, tail):
    return head + unit * max(1, (size - len(head) - len(tail)) // len(unit)) + tail


def hash_shapes():
    mb = 1000 * 1000
    body = HEAD + "<Hvx>" + PERSON
    end = "</Person></Hvx>"
    yield "hash-element-names", repeated_to(
        16 * mb, body, "".join("<x%s/>" % n for n in colliding(1000)), end)
    yield "hash-attributes", repeated_to(
        16 * mb, body, "<a" + "".join(" x%s=''" % n for n in colliding(1000)) + "/>", end)
    yield "hash-prefixes", repeated_to(
        16 * mb, body, "".join("<p%s:a xmlns:p%s='u'/>" % (n, n) for n in colliding(500)), end)
    # As many as a bucket holds, with a long common start, so that each comparison runs long.
    yield "hash-element-names-within", repeated_to(
        16 * mb, body, "".join("<x%s/>" % n for n in colliding(12, "n" * 1000)), end)
    yield "hash-attributes-within", repeated_to(
        16 * mb, body, "<a" + "".join(" x%s=''" % n for n in colliding(24, "n" * 200)) + "/>", end)
    prefixes = colliding(12, "p" * 1000)
    yield "hash-prefixes-within", repeated_to(
        16 * mb, body + "<d" + "".join(" xmlns:%s='u%d'" % (p, i) for i, p in enumerate(prefixes)) + ">",
        "".join("<%s:a/>" % p for p in prefixes), "</d>" + end)


def shapes():
    mb = 1000 * 1000
    yield "distinct-names", HEAD + "<Hvx>" + numbered(int(6.6 * mb), lambda i: "<n%d/>" % i) + "</Hvx>"
    yield "distinct-prefixes", HEAD + "<Hvx>" + numbered(
        int(6.5 * mb), lambda i: "<p%d:a xmlns:p%d='u'/>" % (i, i)) + "</Hvx>"
    yield "declaration-quote", '<?xml version="1.0" encoding="UTF-8?>\n<Hvx>' + "a" * int(1.4 * mb) + "</Hvx>"
    levels = namespace_levels(250, 950)
    yield "namespace-depth", HEAD + "<Hvx>" + levels + "<p1:b/>" * ((int(3.3 * mb) - len(levels)) // 7)
    # XML 1.1 spaces between namespace declarations, and one long element name with attributes.
    xml11 = '<?xml version="1.1" encoding="UTF-8"?>\n'
    yield "xml11-nel", xml11 + separated_levels(250, 2500, "\u0085", 14 * mb)
    yield "xml11-lsep", xml11 + separated_levels(250, 2500, "\u2028", 14 * mb)
    yield "xml11-latin1-0x85", ('<?xml version="1.1" encoding="ISO-8859-1"?>\n' +
                                separated_levels(250, 2500, "\x85", 14 * mb)).encode("latin-1")
    yield "xml11-0x85-forced", ('<?xml version="1.1"?>\n' +
                                separated_levels(250, 2500, "\x85", 14 * mb)).encode("latin-1")
    long_name = "n" * 59000
    yield "long-name-attribute-each", HEAD + "<Hvx>" + "".join(
        "<%s a%d=''/>" % (long_name, i) for i in range(1000)) + "</Hvx>"
    tags = ["<" + long_name + short_attributes(1000, quotes) + "/>" for quotes in ("''", '""')]
    yield "long-name-many-attributes", HEAD + "<Hvx>" + PERSON + "".join(
        tags[i % 2] for i in range(64 * 1024 * 1024 // len(tags[0]))) + "</Person></Hvx>"
    for size in (14, 59, 67):
        yield "plain-%dmb" % size, plain(size * mb)
    # Within the bounds: read whole.
    yield "names-within-bounds", HEAD + "<Hvx>" + PERSON + "".join("<n%d/>" % i for i in range(1000)) + \
        "<n1 a='1'/>" * (6 * mb // 11) + "</Person></Hvx>"
    inner = namespace_levels(16, 4)
    yield "namespaces-within-bounds", HEAD + "<Hvx>" + PERSON + inner + "<p3:b p2:x='1'/>" * (3 * mb // 16) + \
        "</a>" * 16 + "</Person></Hvx>"
    yield from hash_shapes()


def cpu_of(binary, path):
    """The least CPU of three readings, and the reading's status line."""
    best, status = None, ""
    for _ in range(3):
        out = subprocess.run([binary, str(path)], capture_output=True, text=True).stdout
        seconds = float(re.search(r"cpu ([0-9.]+) s", out).group(1))
        best = seconds if best is None else min(best, seconds)
        status = out.splitlines()[0]
    return best, status


def compare(binary, folder):
    for name, text in hash_shapes():
        hostile = folder / (name + ".xml")
        baseline = folder / (name + "-plain.xml")
        hostile.write_text(text, encoding="utf-8")
        baseline.write_text(plain(len(text)), encoding="utf-8")
        # Alternated, so that a busy machine slows both alike.
        seconds, status = cpu_of(binary, hostile)
        plain_seconds, _ = cpu_of(binary, baseline)
        seconds = min(seconds, cpu_of(binary, hostile)[0])
        print("%-28s %5.1f MB  cpu %.3f s, plain %.3f s, ratio %.2f  (%s)" % (
            name, len(text) / 1e6, seconds, plain_seconds, seconds / plain_seconds, status))


def main():
    arguments = sys.argv[1:]
    binary = None
    if arguments[:1] == ["--compare"]:
        binary, arguments = arguments[1], arguments[2:]
    folder = pathlib.Path(arguments[0] if arguments else "build/bench/hostile")
    folder.mkdir(parents=True, exist_ok=True)
    if binary:
        compare(binary, folder)
        return
    for name, text in shapes():
        data = text if isinstance(text, bytes) else text.encode("utf-8")
        (folder / (name + ".xml")).write_bytes(data)
        print(folder / (name + ".xml"), len(text))


if __name__ == "__main__":
    main()

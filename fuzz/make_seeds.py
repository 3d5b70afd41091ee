#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Seeds are small valid inputs and edge cases the parsers must refuse or mend. The recorder
targets read their input as a ByteScript: a decision byte, then reads of one length byte and that
many bytes (length 0 brings nothing, 255 fails). Run it again after changing a format here; the
fuzzers find everything else themselves.
"""
import io
import pathlib
import shutil
import struct
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"


def write(target, name, data):
    folder = ROOT / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode("latin-1"))


# HVX data.xml ---------------------------------------------------------------------------------

def hvx(body, prolog="", declaration='<?xml version="1.0" encoding="UTF-8"?>\n'):
    return declaration + prolog + "<Hvx>\n" + body + "\n</Hvx>\n"


BACKGROUND = ("<PersonBackgroundInfo><Firstname>Anna</Firstname><Lastname>Test</Lastname>"
              "<Gender>female</Gender><DateOfBirth>01.02.1980</DateOfBirth><Height>170</Height>"
              "<Weight>65</Weight><ActivityClass>5.5</ActivityClass><MaxHR>190</MaxHR><MinHR>45</MinHR>"
              "<METmax>12.5</METmax><VitalCapacity>4.1</VitalCapacity><Alias>at</Alias>"
              "<PersonalIdentifier>id-1</PersonalIdentifier><Notes>n</Notes><Email>a@b.c</Email>"
              "</PersonBackgroundInfo>")


def measurement(inner):
    return ("<Measurement><MeasurementInfo><StartDate>11.09.2015</StartDate><StartTime>07:05:30</StartTime>"
            "</MeasurementInfo>" + inner + "</Measurement>")


def hvx_seeds():
    t = "hvx_handler_fuzzer"
    series = ("<RR>812</RR><RR>798</RR><Speed>1.5</Speed><Altitude>120.0</Altitude><Cadence>80</Cadence>"
              "<DataSampleRate>1000</DataSampleRate>"
              "<AccelerationData><SampleRate>25.0</SampleRate><ValueRangeBits>16</ValueRangeBits>"
              "<Gscale>4</Gscale><Acceleration>1,2,3;-4,5,-6\n7,8,9;</Acceleration></AccelerationData>"
              "<Marker><Name>m</Name><Position>10</Position><EndPosition>20</EndPosition></Marker>"
              "<JournalNote><Date>11.09.2015</Date><Text>t</Text><Alcohol>1</Alcohol></JournalNote>"
              "<Period><Start>1</Start><End>5</End><PeriodType>2</PeriodType>"
              "<SleepQuality>good</SleepQuality></Period>")
    write(t, "person-with-measurement.xml",
          hvx("<Person>" + BACKGROUND + measurement(series) + "</Person>"))
    eight_bit = ("<AccelerationData><ValueRangeBits>8</ValueRangeBits><Gscale>2.0</Gscale>"
                 "<Acceleration><![CDATA[100,-100,3;]]>4,5,6</Acceleration></AccelerationData>")
    write(t, "eight-bit-cdata.xml", hvx("<Person>" + BACKGROUND + measurement(eight_bit) + "</Person>"))
    # A measurement ahead of the background information, which then sits inside the measurement.
    write(t, "measurement-before-background.xml",
          hvx("<Person>" + measurement(BACKGROUND + "<RR>700</RR>") + BACKGROUND + "</Person>"))
    write(t, "two-persons.xml",
          hvx("<Person>" + BACKGROUND + measurement("<RR>1</RR>") + "</Person><Person>" + BACKGROUND +
              measurement(measurement("<RR>2</RR>")) + "</Person>"))
    write(t, "gaps-and-bad-numbers.xml",
          hvx("<Person>" + BACKGROUND +
              measurement("<RR>70000</RR><RR>-5</RR><RR>+7</RR><RR>99999999999</RR><RR>x</RR>"
                          "<StartDate>31.02.2015</StartDate><Speed>1e308</Speed>") + "</Person>"))
    write(t, "entities.xml",
          hvx("<Person>" + BACKGROUND + measurement("<RR>&a;</RR><RR>&ext;</RR>") + "</Person>",
              prolog='<!DOCTYPE Hvx [<!ENTITY a "812"><!ENTITY b "&a;&a;">'
                     '<!ENTITY ext SYSTEM "file:///etc/hostname">]>\n'))
    write(t, "latin1.xml",
          hvx("<Person><PersonBackgroundInfo><Firstname>J\xe4rvi</Firstname></PersonBackgroundInfo>"
              "</Person>", declaration='<?xml version="1.0" encoding="ISO-8859-1"?>\n'))
    write(t, "utf16.xml",
          "\ufeff<Hvx><Person><PersonBackgroundInfo><Firstname>\u00c5sa</Firstname>"
          "</PersonBackgroundInfo></Person></Hvx>".encode("utf-16-le"))
    write(t, "unclosed.xml", '<?xml version="1.0"?><Hvx><Person><Measurement><RR>800')
    write(t, "hash-attributes.xml",
          hvx("<Person>" + BACKGROUND + "<a" + "".join(" x%s=''" % n.decode() for n in colliding_names(100)) +
              "/></Person>"))


# HVX documents of tens of megabytes from a few bytes (fuzz/RunExpander.h) ------------------------

def runs(byte, power):
    return b"\x01" + bytes([power]) + byte


def pattern_runs(pattern, power):
    return b"\x02" + bytes([power, len(pattern)]) + pattern


def numbered_runs(pattern, power):
    """The pattern repeated, each NUL in it standing for the repetition's number."""
    return b"\x03" + bytes([power, len(pattern)]) + pattern


def hvx_memory_seeds():
    t = "hvx_memory_fuzzer"
    big = 25  # 32 MiB
    start = b'<?xml version="1.0" encoding="UTF-8"?>\n'
    person = b"<Person><PersonBackgroundInfo><Firstname>A</Firstname></PersonBackgroundInfo>"
    shapes = {
        "attribute-value": b'<Hvx><Person a="' + runs(b"a", big) + b'"/></Hvx>',
        "element-name": b"<Hvx><" + runs(b"a", big) + b"/></Hvx>",
        "comment": b"<Hvx><!--" + runs(b"a", big) + b"--></Hvx>",
        "processing-instruction": b"<Hvx><?p " + runs(b"a", big) + b"?></Hvx>",
        "reference": b"<Hvx>&" + runs(b"a", big) + b";</Hvx>",
        "document-type": b'<!DOCTYPE Hvx [<!ENTITY e "' + runs(b"a", big) + b'">]><Hvx>&e;</Hvx>',
        "space-before-root": runs(b" ", big) + b"<Hvx/>",
        "nesting": b"<Hvx>" + pattern_runs(b"<a>", 22),
        "cdata-unknown-element": b"<Hvx>" + person + b"<Other><![CDATA[" + runs(b"a", big) +
                                 b"]]></Other></Person></Hvx>",
        "cdata-notes": b"<Hvx><Person><PersonBackgroundInfo><Notes><![CDATA[" + runs(b"a", big) +
                       b"]]></Notes></PersonBackgroundInfo></Person></Hvx>",
        "text-unknown-element": b"<Hvx>" + person + b"<Other>" + runs(b"a", big) + b"</Other></Person></Hvx>",
        "series": b"<Hvx>" + person + b"<Measurement><MeasurementInfo><StartDate>11.09.2015</StartDate>"
                  b"<StartTime>07:05:30</StartTime></MeasurementInfo>" + pattern_runs(b"<RR>800</RR>", 16) +
                  b"<AccelerationData><SampleRate>0.04</SampleRate><ValueRangeBits>16</ValueRangeBits>"
                  b"<Gscale>4</Gscale><Acceleration>" + pattern_runs(b"12,-3,45;", 18) +
                  b"</Acceleration></AccelerationData></Measurement></Person></Hvx>",
    }
    for name, body in shapes.items():
        write(t, name, start + body if not body.startswith(b"<!DOCTYPE") and name != "space-before-root"
              else body)
    # What the parser keeps for the whole document or looks up on every element.
    write(t, "distinct-element-names", start + b"<Hvx>" + numbered_runs(b"<n\x00/>", 20) + b"</Hvx>")
    write(t, "distinct-prefixes", start + b"<Hvx>" + numbered_runs(b"<p\x00:a xmlns:p\x00='u'/>", 20) + b"</Hvx>")
    write(t, "distinct-attribute-names", start + b"<Hvx>" + numbered_runs(b"<a x\x00=''/>", 20) + b"</Hvx>")
    write(t, "declaration-unclosed-quote",
          b'<?xml version="1.0" encoding="UTF-8?>\n<Hvx>' + runs(b"a", 20) + b"</Hvx>")
    write(t, "namespace-levels", start + b"<Hvx>" + numbered_runs(b"<a xmlns:p\x00='u' xmlns='v\x00'>", 8) +
          pattern_runs(b"<p1:b/>", 20))
    write(t, "namespace-declarations", start + b"<Hvx><a" + numbered_runs(b" xmlns:p\x00='u'", 12) + b">" +
          pattern_runs(b"<p1:b/>", 20) + b"</a></Hvx>")
    write(t, "utf16-comment", b"\xff\xfe" + "<Hvx><!--".encode("utf-16-le") + pattern_runs(b"a\x00", 24) +
          "--></Hvx>".encode("utf-16-le"))
    # XML 1.1 separates attributes also by NEL and LSEP, and so does 0x85 in ISO-8859-1.
    xml11 = b'<?xml version="1.1" encoding="UTF-8"?>\n'
    write(t, "namespace-declarations-nel", xml11 + b"<Hvx><n" + numbered_runs(b"\xc2\x85xmlns:p\x00='u'", 11) +
          b">" + pattern_runs(b"<p1:b/>", 20) + b"</n></Hvx>")
    for name, head, separator in (
            ("namespace-levels-lsep", xml11, b"\xe2\x80\xa8"),
            ("namespace-levels-latin1", b'<?xml version="1.1" encoding="ISO-8859-1"?>\n', b"\x85"),
            ("namespace-levels-0x85-undeclared", b'<?xml version="1.1"?>\n', b"\x85")):
        level = b"<n" + b"".join(separator + b"xmlns:%c='u'" % c for c in b"abcdefghijkl") + b">"
        write(t, name, head + b"<Hvx><n" + separator + b"xmlns:q='u'>" + pattern_runs(level, 7) +
              pattern_runs(b"<q:b/>", 20))
    # One long element name: with a distinct attribute each, and with a thousand attributes; both
    # end within the fuzzer's cap, so that they are read once.
    name = runs(b"n", 15) + runs(b"n", 14) + runs(b"n", 12)
    write(t, "long-name-attribute-each", start + b"<Hvx>" +
          b"".join(b"<" + name + b" a%d=''/>" % i for i in range(800)) + b"</Hvx>")
    write(t, "long-name-many-attributes", start + b"<Hvx>" +
          b"".join(b"<" + name + numbered_runs(b" a\x00=" + quotes, 10) + b"/>"
                   for quotes in (b"''", b'""') * 100) + b"</Hvx>")


    # Names the parser hashes alike ("az" and "bT" hash alike after the same start), refused at the
    # bound on names sharing a bucket; as many as a bucket holds, repeated, are read whole.
    names = colliding_names(1000)
    write(t, "hash-element-names", start + b"<Hvx>" + person + b"".join(b"<x%s/>" % n for n in names[:100]) +
          b"</Person></Hvx>")
    write(t, "hash-attributes", start + b"<Hvx>" + person + b"<a" + b"".join(b" x%s=''" % n for n in names) +
          b"/></Person></Hvx>")
    write(t, "hash-prefixes", start + b"<Hvx>" + person +
          b"".join(b"<p%s:a xmlns:p%s='u'/>" % (n, n) for n in names[:100]) + b"</Person></Hvx>")
    write(t, "hash-names-within-repeated", start + b"<Hvx>" + person +
          b"".join(b"<x%s/>" % n for n in names[:12]) + pattern_runs(b"<x%s/>" % names[11], 20) +
          b"</Person></Hvx>")


def colliding_names(count):
    return [b"".join(b"az" if (i >> block) & 1 else b"bT" for block in range(10)) for i in range(count)]


def acceleration_text_seeds():
    t = "acceleration_text_fuzzer"
    write(t, "triples", b"\x03" + b"1,2,3;4,5,6\n7,8,9")
    write(t, "separators-and-junk", b"\x00" + b";;1,,2,3;-,x,4;5;6,\n-2147483648,2147483647,2147483648;")
    write(t, "short-pieces", b"\x0f" + b"12;-34;56\n78,90,12,34")
    # Long enough for the window readers: rows they read whole, then a row they may not.
    write(t, "long-rows", b"\x07" + b"".join(b"%d,-%d,%d;\n" % (i, i * 7, 1000 + i) for i in range(30)) +
          b"1,-,3;\n" + b"".join(b"-%d,%d,%d\n" % (i, i, i) for i in range(30)))


# SDF and acceleration CSV ---------------------------------------------------------------------

def sdf_seeds():
    t = "sdf_reader_fuzzer"
    write(t, "crlf.sdf", "[HEADER]\r\nNOTES=Hyv\xe4 y\xf6\r\nSTARTTIME=11.09.2015 07:05.30\r\n[POINTS]\r\n"
                         "[CUSTOM1]\r\n812\r\n798\r\n65535\r\n")
    write(t, "odd-lines.sdf", "ignored\n[HEADER]\nNOTES=a=b\nSTARTTIME=31.02.2015 07:05.30\n[CUSTOM1]\n"
                              "70000\n812\tx\nabc\n-5\n0\n\n+7\n 9\n2147483647\n99999999999\r")
    write(t, "nul-and-long-line.sdf", "[HEADER]\r\nNOTES=M\xe4kinen \x00\xc3(\x80\r\n[CUSTOM1]\n" +
          "1" * 1000 + "\n800\n")


def acceleration_csv_seeds():
    t = "acceleration_csv_fuzzer"
    write(t, "eight-bit.csv", "STARTTIME;11.09.2015 07:05.30\r\nGSCALE;4G\r\nSAMPLING;25.00Hz\r\n"
                              "SAMPLESIZE;8bit\r\nCumulative time (ms);X;Y;Z\r\n0;12;-3;64\r\n40;11;-2;300\r\n")
    write(t, "sixteen-bit-us.csv", "GSCALE;16G\nSAMPLING;20000us\nSAMPLESIZE;16bit\n0;1;2;3\n20;-40000;x;3\n")
    write(t, "odd-keys.csv", "GSCALE;G\nSAMPLING;-25,5Hz\nSAMPLING;0Hz\nSAMPLESIZE;\n;1;2;3\n0;1;2\n0;1;2;3;4\r")


# Zip archives ---------------------------------------------------------------------------------

def zip_bytes(entries, compression=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as archive:
        for name, data in entries:
            archive.writestr(zipfile.ZipInfo(name, (2015, 9, 11, 7, 5, 30)), data, compression)
    return buffer.getvalue()


def zip_seeds():
    t = "unzip_fuzzer"
    write(t, "data-xml.zip", zip_bytes([("data.xml", hvx("<Person>" + BACKGROUND + "</Person>"))]))
    write(t, "folders-stored.zip",
          zip_bytes([("sub/", b""), ("sub/deeper/a.txt", b"a"), ("b.csv", b"GSCALE;4G\n")], zipfile.ZIP_STORED))
    for name, entry in [("dotdot.zip", "../escape.txt"), ("absolute.zip", "/abs.txt"),
                        ("drive.zip", "C:evil.txt"), ("backslash.zip", "sub\\..\\..\\x")]:
        write(t, name, zip_bytes([("ok.txt", b"ok"), (entry, b"x")]))
    # The local and central headers claim encryption.
    encrypted = bytearray(zip_bytes([("data.xml", b"<Hvx/>")], zipfile.ZIP_STORED))
    for signature in (b"PK\x03\x04", b"PK\x01\x02"):
        at = encrypted.find(signature)
        flag_at = at + (6 if signature == b"PK\x03\x04" else 8)
        encrypted[flag_at] |= 1
    write(t, "encrypted-flag.zip", bytes(encrypted))
    # The central directory declares fewer bytes than the entry yields.
    short = bytearray(zip_bytes([("data.xml", b"0123456789" * 4)]))
    central = short.find(b"PK\x01\x02")
    struct.pack_into("<I", short, central + 24, 5)
    write(t, "declares-too-little.zip", bytes(short))
    write(t, "empty.zip", zip_bytes([]))


# HW2 recorder ---------------------------------------------------------------------------------

def hw2_reply(head, payload=b""):
    packet = bytes(head) + payload
    return packet + b"\xff" * (64 - len(packet))


def reads(*transfers):
    out = bytearray()
    for transfer in transfers:
        assert len(transfer) < 255
        out += bytes([len(transfer)]) + transfer
    return bytes(out)


def hw2_list_entry(guid, interval_code, width_code, first_block, blocks):
    entry = bytearray(30)
    struct.pack_into("<I", entry, 2, guid)
    entry[7] = (interval_code & 7) << 1 | 2 << 4
    entry[8] = width_code
    struct.pack_into("<HH", entry, 10, first_block, first_block + blocks)
    entry[14:22] = bytes([15, 0, 11, 9, 7, 5, 30, 5])
    entry[22:30] = bytes([15, 0, 11, 9, 8, 5, 30, 5])
    return bytes(entry)


def hw2_records():
    records = bytearray()
    for rr in (812, 798, 805):
        records += bytes([1, 0]) + struct.pack("<H", rr)
    records += bytes([5, 0]) + struct.pack("<H", 800) + b"\x00" * 4 + struct.pack("<I", 40)
    records += bytes([10, 0]) + struct.pack("<hhh", 400, -400, 4000)
    records += bytes([11, 1, 2, 3])
    records += bytes([16]) + b"\x00" * 9
    return bytes(records)


def hw2_stream_blocks(records):
    blocks = []
    chunks = [records[i:i + 62] for i in range(0, len(records), 62)] or [b""]
    for index, chunk in enumerate(chunks):
        mark = 2 if index == len(chunks) - 1 else 0
        blocks.append(bytes([ord("7"), mark]) + chunk + b"\xff" * (62 - len(chunk)))
    return blocks


def hw2_seeds():
    blocks = hw2_stream_blocks(hw2_records() * 3)
    stream = "hw2_stream_fuzzer"
    write(stream, "all-record-kinds", bytes([4]) + hw2_records())
    write(stream, "time-marks", bytes([0]) + b"".join(
        bytes([5, 0, 0x20, 3]) + b"\x00" * 4 + struct.pack("<I", mark) + bytes([11, 1, 1, 1]) * 3
        for mark in (0, 100000, 5, 0xFFFFFFFF, 2000)))
    write(stream, "cut-record", bytes([7]) + hw2_records()[:-3])
    # The same records as the download receives them: the first byte's top bit picks that path.
    write(stream, "download", bytes([0x84]) + reads(b"".join(blocks[:2]), b"".join(blocks[2:]) + b"8\x00"))
    write(stream, "download-block-per-transfer", bytes([0x81]) + reads(*blocks, b"", b"8\x00"))
    write(stream, "download-full-end-packet", bytes([0x84]) + reads(b"".join(blocks), hw2_reply([ord("8"), 0])))

    t = "hw2_replies_fuzzer"
    status = bytearray(68)
    struct.pack_into("<HH", status, 0, 500, 1000)
    status[46:58] = b"HW1234ABCDEF"
    write(t, "status", bytes([0x01]) + reads(hw2_reply([ord("f"), 62], bytes(status[:62])),
                                             hw2_reply([ord("f"), 6], bytes(status[62:]))))
    entry = hw2_list_entry(1, 4, 1, 1, 1)
    listing = [hw2_reply([0x81]), hw2_reply([0x83, 2], entry + hw2_list_entry(2, 0, 2, 2, 3)),
               hw2_reply([ord("8")])]
    write(t, "list", bytes([0x02]) + reads(*listing))
    write(t, "download", bytes([0x04]) + reads(
        hw2_reply([0x81]), hw2_reply([0x83, 1], entry), hw2_reply([ord("8")]),
        hw2_reply([ord("5"), 0]), b"".join(blocks[:2]), b"".join(blocks[2:]) + b"8\x00"))
    # The end block arrives as a whole packet of its own.
    write(t, "download-full-end-packet", bytes([0x04]) + reads(
        hw2_reply([0x81]), hw2_reply([0x83, 1], entry), hw2_reply([ord("8")]),
        hw2_reply([ord("5"), 0]), b"".join(blocks), hw2_reply([ord("8"), 0])))
    settings = bytes(range(0xA0, 0xA0 + 66))
    settings_replies = [hw2_reply([ord("h"), 62], settings[:62]), hw2_reply([ord("h"), 4], settings[62:])]
    write(t, "settings-read-and-write", bytes([0x18]) + reads(
        *settings_replies, *settings_replies, hw2_reply([ord("j"), 1])))
    write(t, "simple-commands", bytes([0xE0]) + reads(
        hw2_reply([ord("d"), 0]), hw2_reply([ord("k")]), hw2_reply([ord("D"), 0]), hw2_reply([ord("I"), 0]),
        hw2_reply([ord("J")])))
    write(t, "oversized-lengths", bytes([0x0B]) + reads(
        hw2_reply([ord("f"), 200]), hw2_reply([0x81]), hw2_reply([0x83, 3], entry * 2), b"",
        hw2_reply([ord("h"), 62])[:10]) + b"\xff")


# First-generation recorder --------------------------------------------------------------------

def hmoor_reply(body):
    return b"<ABBA>" + body + b"\r\n>"


def hmoor_seeds():
    t = "hmoor_replies_fuzzer"
    discovery = reads(hmoor_reply(b"S:HV123456"))
    items = [b"2:+0200", b"3:20", b"4:10", b"5:0", b"6:1", b"7:0", b"9:30", b"B:80", b"C:1", b"M:50",
             b"S:HV123456", b"1:Anna Test", b"8:30050711090315"]
    settings = reads(*(hmoor_reply(item) for item in items))
    write(t, "discovery-and-settings", bytes([0x01]) + discovery + settings)
    data = bytes(range(40))
    info = b"I:001-------" + b"30050711090315" + b"----07--" + b"30060711090315" + b"----" + b"%07d" % len(data)
    block = b"<ABBA>SIZE%07d" % len(data) + data + b"\r\n>"
    write(t, "measurement", bytes([0x06]) + discovery + reads(hmoor_reply(info), block[:30], b"", block[30:]))
    write(t, "short-data", bytes([0x06]) + discovery + reads(hmoor_reply(info), b"<ABBA>SIZE0000010" +
                                                              data[:10] + b"\r\n>"))
    writes = reads(*(hmoor_reply(bytes([item[0]]) + b"0") for item in items[:8]))
    write(t, "settings-write-and-erase", bytes([0x19]) + discovery + settings + writes + reads(hmoor_reply(b"")))
    write(t, "noise-and-failures", bytes([0x1F]) + reads(b"xx<AB<ABBA>S:hv000001\r\n>", b"") +
          reads(b"<ABBA>" + b"y" * 200) + b"\xff" + reads(b"<ABBA>SIZE00000x1") + b"\x00\x00")


def main():
    if ROOT.exists():
        shutil.rmtree(ROOT)
    hvx_seeds()
    hvx_memory_seeds()
    acceleration_text_seeds()
    sdf_seeds()
    acceleration_csv_seeds()
    zip_seeds()
    hw2_seeds()
    hmoor_seeds()


if __name__ == "__main__":
    main()

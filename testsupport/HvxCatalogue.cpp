/*
 * Builds the list of archives that the HVX reading tests run through, with the outcome expected of
 * each. Small helpers make XML text and wrap it in archive entries, and hvxCatalogue joins them
 * with a status, an error kind and the notifications due before the end or the refusal. Nothing
 * touches the disk until writeHvxFixture turns one fixture into an archive, so a fixture can still
 * be altered after it is made. Expected sums and line numbers are written by hand from the
 * generated text, so a change to a helper's line breaks or counts must be carried into them.
 */
#include "testsupport/HvxCatalogue.h"

#include "testsupport/HvxFixtures.h"

#include <functional>
#include <utility>

namespace testsupport {

namespace {

// The bytes go in as they stand, without re-encoding, so a text may hold bytes that are not valid
// UTF-8.
ZipEntryPlan dataXml(const std::string& xml, const std::string& name = "data.xml") {
    ZipEntryPlan entry;
    entry.name = name;
    entry.data = QByteArray::fromStdString(xml);
    return entry;
}

// The notifications stay empty: an archive refused while unpacking must give none, even when it
// also holds a readable data.xml.
HvxFixture unzipFailure(const std::string& name, std::vector<ZipEntryPlan> entries, ArchiveRefusal refusal) {
    HvxFixture fixture;
    fixture.name = name;
    fixture.entries = std::move(entries);
    fixture.status = 3;
    fixture.errorKind = 1;
    fixture.refusal = refusal;
    return fixture;
}

std::string rrElements(int count, const std::string& value) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<RR>" + value + "</RR>";
    return text;
}

std::string measurement(const std::string& content) {
    return "<Measurement>" + content + "</Measurement>";
}

// Names the parser's hash gives one value: "az" and "bT" hash alike after the same start, so every
// choice of ten blocks does; each name is made by the function given.
std::string collidingNames(int count, const std::function<std::string(const std::string&)>& make) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string name;
        // Bit number block of i picks the block, so i = 0 gives ten "bT" and i = 1 gives "az" and
        // then nine "bT". The names differ up to a count of 1,024 and repeat after that. The two
        // blocks agree under a hash that multiplies by 38 before adding the next character: 97 *
        // 38 + 122 and 98 * 38 + 84 are both 3808.
        for (int block = 0; block < 10; ++block)
            name += (i >> block) & 1 ? "az" : "bT";
        text += make(name);
    }
    return text;
}

// A file of person A whose measurement (starting on line 3) is refused at the line.
HvxFixture refusedAtLine(const std::string& name, const std::string& measurementText,
                         const std::string& textId, std::uint64_t line) {
    HvxFixture fixture;
    fixture.name = name;
    fixture.entries = {dataXml(hvxDocument(hvxPerson("<Firstname>A</Firstname>", measurementText)))};
    fixture.status = 3;
    fixture.errorKind = 3;
    // No "end" follows, because the refusal comes inside the person.
    fixture.notifications = {"person A "};
    fixture.errorTextId = textId;
    fixture.errorLine = line;
    return fixture;
}

// 1,000 samples with their sample size, rate and g scale before or after them, each setting on a
// line of its own from line 4: read whole, or refused at the setting's line or at the measurement's
// end, never read and left out.
void addAccelerationSettingShapes(std::vector<HvxFixture>& fixtures) {
    // The samples take exactly one line whatever their number, so a setting after them lies one
    // line further down than it would without them.
    const std::string samples = "<Acceleration>" + repeatedText("1,2,3;", 1000) + "</Acceleration>\n";
    const std::string range8 = "<ValueRangeBits>8</ValueRangeBits>\n";
    const std::string rate = "<SampleRate>0.04</SampleRate>\n";
    const std::string scale = "<Gscale>2</Gscale>\n";
    auto shape = [&](const std::string& before, const std::string& after) {
        return measurement("<AccelerationData>\n" + before + samples + after + "</AccelerationData>\n");
    };
    // Status and error kind keep the defaults of HvxFixture, those of a file read whole.
    auto read = [&](const std::string& name, const std::string& before, const std::string& after,
                    const std::string& line) {
        HvxFixture fixture;
        fixture.name = name;
        fixture.entries = {dataXml(hvxDocument(hvxPerson("<Firstname>A</Firstname>", shape(before, after))))};
        fixture.notifications = {"person A ", line, "end"};
        fixtures.push_back(fixture);
    };
    const std::string eightBitSamples = "measurement rr=0 acc=1000/0 markers=0 notes=0 periods=0";
    // The sample size decides which of the two series the samples go to, yet here it comes after
    // them: the count must still land on the right side, 1000/0 for 8 bits and 0/1000 for 16.
    read("sample size after the samples, 8 bits", rate + scale, range8, eightBitSamples);
    read("sample size after the samples, 16 bits", rate + scale, "<ValueRangeBits>16</ValueRangeBits>\n",
         "measurement rr=0 acc=0/1000 markers=0 notes=0 periods=0");
    // A g scale written with a decimal point is accepted when its value is whole; 2.5 below is
    // refused.
    const std::string wholeScale = "<Gscale>2.0</Gscale>\n";
    read("g scale 2.0", range8 + rate + wholeScale, "", eightBitSamples);
    read("g scale 2.0 after the samples", range8, rate + wholeScale, eightBitSamples);
    // The first text goes with a setting that is there but cannot be used, at its own line; the
    // second with one that never came, known only at the measurement's end.
    const std::string unusable = "form_hvx_reader_text31";
    const std::string missing = "form_hvx_reader_text32";
    const std::string halfScale = "<Gscale>2.5</Gscale>\n";
    const std::string noInterval = "<SampleRate>0</SampleRate>\n";
    struct Refused {
        const char* name;
        std::string before;
        std::string after;
        std::string textId;
        std::uint64_t line;
    } refused[] = {
        {"sample size of 14 bits", "<ValueRangeBits>14</ValueRangeBits>\n" + rate + scale, "", unusable, 4},
        {"sample size unreadable", rate + scale + "<ValueRangeBits>8 bits</ValueRangeBits>\n", "", unusable,
         6},
        {"sample size missing", rate + scale, "", missing, 8},
        {"sample rate unreadable", range8 + "<SampleRate>0.04s</SampleRate>\n" + scale, "", unusable, 5},
        {"sample rate missing", range8 + scale, "", missing, 8},
        {"sample rate negative", range8 + "<SampleRate>-0.04</SampleRate>\n" + scale, "", unusable, 5},
        {"sample rate 0", range8 + noInterval + scale, "", unusable, 5},
        {"sample rate 0 after the samples", range8, noInterval + scale, unusable, 6},
        {"g scale unreadable", range8 + rate + "<Gscale>2G</Gscale>\n", "", unusable, 6},
        {"g scale missing", range8 + rate, "", missing, 8},
        {"g scale negative", range8 + rate + "<Gscale>-2</Gscale>\n", "", unusable, 6},
        {"g scale 2.5", range8 + rate + halfScale, "", unusable, 6},
        {"g scale 2.5 after the samples", range8, rate + halfScale, unusable, 7},
    };
    for (const Refused& r : refused)
        fixtures.push_back(refusedAtLine(r.name, shape(r.before, r.after), r.textId, r.line));
}

} // namespace

std::vector<HvxFixture> hvxCatalogue(const QString& folder) {
    std::vector<HvxFixture> fixtures;
    const std::string anna = "<Firstname>Anna</Firstname><Lastname>Virtanen</Lastname><Gender>male</Gender>"
                             "<DateOfBirth>15.06.1980</DateOfBirth><Alias>av</Alias><Height>170</Height>"
                             "<Weight>34</Weight><ActivityClass>3.75</ActivityClass><MaxHR>190</MaxHR>"
                             "<MinHR>45</MinHR><METmax>12</METmax><VitalCapacity>4,5</VitalCapacity>"
                             "<PersonalIdentifier>AB 12 34</PersonalIdentifier><Email>a@example.org</Email>";
    // The time comes before the date here and after it in m2, so both orders are read. Two markers
    // share position 0, and "TV" and "tv" differ only in case; all five must be counted.
    const std::string m1 =
        measurement("<MeasurementInfo><StartTime>07:05:30</StartTime><StartDate>11.09.2015</StartDate></"
                    "MeasurementInfo>" +
                    rrElements(151, "800") + "<Speed>1,5</Speed><Speed>2.5</Speed>" +
                    "<AccelerationData><SampleRate>0.04</SampleRate><ValueRangeBits>8</"
                    "ValueRangeBits><Gscale>2.0</Gscale>"
                    "<Acceleration>1,2,3;4,5,6;</Acceleration></AccelerationData>"
                    "<Marker><Name>Sleep time</Name><Position>0</Position></Marker>"
                    "<Marker><Name>Nap</Name><Position>0</Position></Marker>"
                    "<Marker><Name>TV</Name><Position>1000</Position><EndPosition>1600</EndPosition></Marker>"
                    "<Marker><Name>Computer</Name><Position>1500</Position></Marker>"
                    "<Marker><Name>tv</Name><Position>2000</Position></Marker>"
                    "<JournalNote><Date>11.09.2015</Date><Alcohol>2</Alcohol><Text>Hyvä</Text></JournalNote>"
                    "<Period><Start>100</Start><End>160</End><PeriodType>0</PeriodType></Period>");
    const std::string m2 = measurement("<MeasurementInfo><StartDate>12.09.2015</"
                                       "StartDate><StartTime>07:00:00</StartTime></MeasurementInfo>" +
                                       rrElements(150, "800"));
    // 151 intervals of 800 ms make 120800, and the two triplets are 8-bit samples, hence 2/0. The
    // 150 intervals of m2 make 120000.
    const std::string m1Line = "measurement rr=120800 acc=2/0 markers=5 notes=1 periods=1";
    const std::string m2Line = "measurement rr=120000 acc=0/0 markers=0 notes=0 periods=0";

    // The braces fill HvxFixture by position: name, entries, raw archive, byte to damage, Latin-1
    // flag, limits, status, error kind, notifications. A field added between these would shift the
    // values in every such list; the fields after them keep their defaults.
    fixtures.push_back({"one person",
                        {dataXml(hvxDocument(hvxPerson(anna, m1 + m2)))},
                        {},
                        {},
                        false,
                        {},
                        2,
                        0,
                        {"person Anna Virtanen", m1Line, m2Line, "end"}});
    // The person without background data gives only the last "end": neither a person line nor a
    // line for the measurement. "person A " keeps the space that parts the first name from the
    // last, which is empty.
    fixtures.push_back(
        {"persons, one without background data",
         {dataXml(hvxDocument(hvxPerson("<Firstname>A</Firstname>", m2 + m2) +
                              hvxPerson("<Firstname>B</Firstname>") + hvxPerson("<Firstname>C</Firstname>") +
                              "<Person>" + m1 + "</Person>"))},
         {},
         {},
         false,
         {},
         2,
         0,
         {"person A ", m2Line, m2Line, "end", "person B ", "end", "person C ", "end", "end"}});
    // The document declares UTF-8, where the byte E4 must be followed by continuation bytes and
    // "k" is none. The same bytes are therefore refused as declared and read as "ä" when Latin-1
    // is forced.
    const std::string latin1 =
        hvxDocument(hvxPerson("<Firstname>M\xE4kinen</Firstname><Lastname>X</Lastname>"));
    fixtures.push_back({"latin-1 bytes", {dataXml(latin1)}, {}, {}, false, {}, 3, 3, {}});
    fixtures.push_back(
        {"latin-1 bytes, forced", {dataXml(latin1)}, {}, {}, true, {}, 2, 0, {"person Mäkinen X", "end"}});
    // In XML 1.1 read as ISO-8859-1 the byte 0x85 separates attributes: 17 namespace declarations
    // on one element are one too many however they are separated.
    std::string separated = "<?xml version=\"1.1\"?><Hvx><n";
    for (int i = 0; i < 17; ++i)
        separated += "\x85xmlns:p" + std::to_string(i) + "='u'";
    // A readable person follows the element, so the empty notifications show that reading stopped
    // at the declarations.
    separated += "/>" + hvxPerson("<Firstname>A</Firstname>") + "</Hvx>";
    fixtures.push_back(
        {"namespace declarations apart by 0x85", {dataXml(separated)}, {}, {}, false, {}, 3, 3, {}});
    fixtures.push_back(
        {"namespace declarations apart by 0x85, forced", {dataXml(separated)}, {}, {}, true, {}, 3, 3, {}});
    // Names that all share one bucket of the parser's tables, after a person read whole.
    const std::string personA = hvxPerson("<Firstname>A</Firstname>");
    // The attribute names must all differ, since a repeated attribute would be refused for that
    // reason instead. The prefixes are declared one to an element, which keeps them clear of the
    // limit on declarations in one element.
    const std::pair<const char*, std::string> sharingNames[] = {
        {"element names sharing a hash",
         collidingNames(100, [](const std::string& n) { return "<x" + n + "/>"; })},
        {"attribute names sharing a hash",
         "<a" + collidingNames(100, [](const std::string& n) { return " x" + n + "=''"; }) + "/>"},
        {"namespace prefixes sharing a hash",
         collidingNames(100, [](const std::string& n) { return "<p" + n + ":a xmlns:p" + n + "='u'/>"; })},
    };
    for (const auto& [name, names] : sharingNames)
        fixtures.push_back(
            {name, {dataXml(hvxDocument(personA + names))}, {}, {}, false, {}, 3, 3, {"person A ", "end"}});
    const std::string two =
        hvxDocument(hvxPerson("<Firstname>A</Firstname>") + hvxPerson("<Firstname>B</Firstname>"));
    // The cut falls seven characters into the second <Firstname> tag, leaving "<Firstn". The first
    // person was complete by then and stays notified; the second never is.
    fixtures.push_back({"truncated",
                        {dataXml(two.substr(0, two.find("<Firstname>B") + 7))},
                        {},
                        {},
                        false,
                        {},
                        3,
                        3,
                        {"person A ", "end"}});
    fixtures.push_back({"malformed", {dataXml("<Hvx><Person></Hvx>")}, {}, {}, false, {}, 3, 3, {}});
    // The entries can be empty because writeHvxFixture takes the raw bytes instead when there are
    // some.
    HvxFixture notZip = unzipFailure("not a zip", {}, ArchiveRefusal::NotAZip);
    notZip.rawArchive = "these are random bytes, not an archive";
    fixtures.push_back(notZip);
    // The archive itself is sound, so this is not an unpacking refusal; it only lacks an entry
    // with the expected name.
    HvxFixture noDataXml;
    noDataXml.name = "no data.xml";
    noDataXml.entries = {dataXml("x", "other.txt")};
    noDataXml.status = 3;
    noDataXml.errorKind = 2; // the parser did not start
    fixtures.push_back(noDataXml);
    fixtures.push_back({"empty", {dataXml("<Hvx/>")}, {}, {}, false, {}, 2, 0, {}});
    // A good data.xml comes first in each archive, so the other entry's name alone causes the
    // refusal, and one such name refuses the whole archive. The drive and backslash forms must be
    // refused on every system, not just on Windows.
    for (const char* name : {"../../escape.txt", "/abs.txt", "a/../../b.txt", "C:\\evil.txt", "..\\win.txt"})
        fixtures.push_back(unzipFailure(std::string("traversal ") + name,
                                        {dataXml("<Hvx/>"), dataXml("evil", name)},
                                        ArchiveRefusal::UnsafeEntryName));
    ZipEntryPlan stored = dataXml("<Hvx>CORRUPTED</Hvx>");
    // Stored uncompressed, the text stands in the archive as written, so the marker can be found
    // there and a byte of it changed while the recorded checksum stays the same.
    stored.deflate = false;
    HvxFixture crc = unzipFailure("bad crc", {stored}, ArchiveRefusal::BadCrc);
    crc.flipInArchive = "CORRUPTED";
    fixtures.push_back(crc);

    const QString secret = folder + "/secret.txt";
    const std::string xxe =
        "<!DOCTYPE Hvx SYSTEM \"http://127.0.0.1:9/x.dtd\" [\n<!ENTITY secret SYSTEM \"file://" +
        secret.toStdString() + "\">\n]>\n";
    // If the entity were read, its text would become part of the person's notes. The refusal must
    // come before the person is notified, so no such text can get out.
    fixtures.push_back(
        {"external entity",
         {dataXml(hvxDocument(hvxPerson("<Firstname>A</Firstname><Notes>[&secret;]</Notes>"), xxe))},
         {},
         {},
         false,
         {},
         3,
         3,
         {}});
    // Each level names the one below ten times, so l9 would expand to 10^9 copies of "lol", three
    // billion characters, from a document of a few hundred bytes per level at most.
    std::string laughs = "<!DOCTYPE Hvx [\n<!ENTITY l0 \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += "&l" + std::to_string(level - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n";
    fixtures.push_back({"entity expansion",
                        {dataXml(hvxDocument(hvxPerson("<Notes>&l9;</Notes>"), laughs))},
                        {},
                        {},
                        false,
                        {},
                        3,
                        3,
                        {}});
    // 20 MiB of one letter, which deflates to very little. Two fixtures use it: with the total
    // limited to 10 MiB the size is refused, and with the default limits the compression ratio is.
    const ZipEntryPlan expanding =
        dataXml("<Hvx><Person><PersonBackgroundInfo><Notes>" + std::string(20 * 1024 * 1024, 'a') +
                "</Notes></PersonBackgroundInfo></Person></Hvx>");
    HvxFixture bomb = unzipFailure("zip bomb", {expanding}, ArchiveRefusal::TooLarge);
    bomb.limits.maxTotalBytes = 10 * 1024 * 1024;
    fixtures.push_back(bomb);
    fixtures.push_back(unzipFailure("compression ratio", {expanding}, ArchiveRefusal::CompressionRatio));
    fixtures.push_back(unzipFailure("long entry name",
                                    {dataXml("<Hvx/>"), dataXml("x", std::string(300, 'n'))},
                                    ArchiveRefusal::UnsafeEntryName));
    // References can make a parser hand over one element's text in pieces. "8&#48;0" is 800 only
    // when the pieces are joined, and 151 of them give 120800; the last name must likewise keep
    // both "&" and " Sons".
    fixtures.push_back(
        {"split text",
         {dataXml(hvxDocument(hvxPerson("<Firstname>Smith</Firstname><Lastname>&amp; Sons</Lastname>",
                                        measurement(rrElements(151, "8&#48;0")))))},
         {},
         {},
         false,
         {},
         2,
         0,
         {"person Smith & Sons", "measurement rr=120800 acc=0/0 markers=0 notes=0 periods=0", "end"}});
    // The entry is found whatever the case of its name.
    fixtures.push_back({"upper-case entry",
                        {dataXml(hvxDocument(hvxPerson("<Firstname>A</Firstname>")), "DATA.XML")},
                        {},
                        {},
                        false,
                        {},
                        2,
                        0,
                        {"person A ", "end"}});
    // The second triplet has no closing semicolon and is not counted, hence 1/0. The measurement
    // is used twice to show that the unfinished triplet does not run into the next one's samples.
    const std::string tail =
        measurement("<AccelerationData><ValueRangeBits>8</ValueRangeBits><Gscale>2</Gscale>"
                    "<SampleRate>0.04</SampleRate>"
                    "<Acceleration>1,2,3;4,5,6</Acceleration></AccelerationData>");
    fixtures.push_back({"acceleration tail",
                        {dataXml(hvxDocument(hvxPerson("<Firstname>A</Firstname>", tail + tail)))},
                        {},
                        {},
                        false,
                        {},
                        2,
                        0,
                        {"person A ", "measurement rr=0 acc=1/0 markers=0 notes=0 periods=0",
                         "measurement rr=0 acc=1/0 markers=0 notes=0 periods=0", "end"}});
    // The values stay within 16 bits: -1000 to 999, 0 to 6, and 0 down to -29999; the first
    // triplet is "-1000,0,-0;". The text comes to nearly four million characters, and no sample
    // may be lost or doubled where it is split.
    std::string samples;
    for (int i = 0; i < 300000; ++i)
        samples += std::to_string(i % 2000 - 1000) + "," + std::to_string(i % 7) + ",-" +
                   std::to_string(i % 30000) + ";";
    fixtures.push_back(
        {"many samples",
         {dataXml(hvxDocument(hvxPerson("<Firstname>A</Firstname>",
                                        measurement("<AccelerationData><ValueRangeBits>16</ValueRangeBits>"
                                                    "<Gscale>2</Gscale><SampleRate>0.04</SampleRate>"
                                                    "<Acceleration>" +
                                                    samples + "</Acceleration></AccelerationData>"))))},
         {},
         {},
         false,
         {},
         2,
         0,
         {"person A ", "measurement rr=0 acc=0/300000 markers=0 notes=0 periods=0", "end"}});
    addAccelerationSettingShapes(fixtures);
    fixtures.push_back(refusedAtLine("negative RR",
                                     measurement("\n<RR>800</RR>\n<RR>-1293</RR>\n<RR>800</RR>\n"),
                                     "form_hvx_reader_text33", 5));
    // A link entry becomes a plain file holding the link's text, never a link to follow.
    ZipEntryPlan link = dataXml("/etc/passwd");
    // The upper byte 3 marks the entry as made on Unix, so the upper 16 bits of the attributes are
    // a Unix mode, here that of a symbolic link.
    link.versionMadeBy = 3 << 8;
    link.externalAttributes = 0120777u << 16;
    // The second entry's path runs through the first, so a link that was followed would lead it
    // elsewhere. As a plain file, data.xml holds just a path, which is not XML, so the parser
    // refuses it.
    fixtures.push_back({"link", {link, dataXml("x", "data.xml/passwd")}, {}, {}, false, {}, 3, 3, {}});
    return fixtures;
}

// The byte is damaged only once the archive has been written, and a failure of either step gives
// false.
bool writeHvxFixture(const HvxFixture& fixture, const QString& archivePath) {
    const bool written = fixture.rawArchive.isEmpty() ? writeZip(archivePath, fixture.entries)
                                                      : writeFile(archivePath, fixture.rawArchive);
    return written && (fixture.flipInArchive.isEmpty() || flipByteAt(archivePath, fixture.flipInArchive));
}

} // namespace testsupport

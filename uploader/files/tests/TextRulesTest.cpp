// The 8-bit code page, the line reader, the number readers and the start-time texts.
#include "files/Cp1252.h"
#include "files/MeasurementTimeText.h"
#include "files/NumberReading.h"
#include "files/TextLineReader.h"
#include "testsupport/ZipFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// These tests pin down how text is read and written: the 8-bit code page, the splitting of files
// into lines, the number formats and the start-time forms. Most are tables of input and expected
// result, where an empty optional means the text must be refused. The line reader works on files,
// so a helper writes each content to a temporary file and collects what the reader returns. Its
// limit on line length ends the reading, and this is checked through a separate flag.
TEST(Cp1252, DecodesEveryByteAndEncodesBack) {
    std::string all;
    // Starting at 1 puts byte b at index b - 1, hence the offsets below. Byte 0 is tested
    // separately, with an explicit length.
    for (int byte = 1; byte < 256; ++byte)
        all += char(byte);
    const QString text = cp1252::decode(all);
    ASSERT_EQ(text.size(), 255);
    EXPECT_EQ(text[0xE4 - 1], QChar(u'ä'));
    EXPECT_EQ(text[0x80 - 1], QChar(u'€'));
    EXPECT_EQ(text[0x9F - 1], QChar(u'Ÿ'));
    // Windows-1252 assigns no character to 0x81. It decodes to the code point of the same number,
    // so that encoding can restore the byte.
    EXPECT_EQ(text[0x81 - 1], QChar(char16_t(0x81)));
    EXPECT_EQ(cp1252::encode(text), all);

    EXPECT_EQ(cp1252::decode(std::string("a\0b", 3)), QString::fromUtf16(u"a\0b", 3));
    // A character outside the code page becomes one question mark, and so does the emoji, although
    // it takes two UTF-16 units. The expected literal is split because \x80 would otherwise take
    // in the following 5 as a hex digit.
    EXPECT_EQ(cp1252::encode(u"Mäkinen €5 Ω 😀"), "M\xE4kinen \x80"
                                                 "5 ? ?");
}

// Each line is copied into a string, since the view that the reader fills does not own its
// characters. The flag is read after the loop, when it is known why reading ended.
std::vector<std::string> readLines(const QByteArray& content, bool* stoppedAtLongLine = nullptr) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/lines.txt";
    EXPECT_TRUE(testsupport::writeFile(path, content));
    TextLineReader reader(path);
    EXPECT_TRUE(reader.isOpen());
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.next(line))
        lines.emplace_back(line);
    if (stoppedAtLongLine)
        *stoppedAtLongLine = reader.stoppedAtLongLine();
    return lines;
}

// CR LF, LF and a lone CR each end a line: a file of mixed line ends keeps every line.
TEST(TextLineReader, LineEndsAreCrLfLfOrALoneCr) {
    using Lines = std::vector<std::string>;
    // The CR of a CR LF pair as the last byte the reader takes at once, its LF the first of the next.
    QByteArray acrossChunks;
    // 6553 lines of 10 bytes make 65530 bytes, and the five letters after them put the CR at
    // offset 65535, the last byte of a 64 KiB chunk. A reader that forgot this CR would report an
    // extra empty line for the LF.
    for (int i = 0; i < 6553; ++i)
        acrossChunks += "123456789\n";
    acrossChunks += "abcde\r\nz";
    ASSERT_EQ(acrossChunks.indexOf('\r'), 64 * 1024 - 1);
    Lines acrossChunksLines(6553, "123456789");
    acrossChunksLines.insert(acrossChunksLines.end(), {"abcde", "z"});
    // In the first case, after "d" and its lone CR come two CR LF pairs, each ending an empty
    // line. A line end as the last byte opens no further line, so "end" with one CR is one line,
    // and with two CRs it is two.
    const struct {
        const char* name;
        QByteArray content;
        Lines lines;
    } cases[] = {
        {"every kind", "a\r\nb\nc\rd\r\r\n\r\nlast", {"a", "b", "c", "d", "", "", "last"}},
        {"CR at the end", "end\r", {"end"}},
        {"two CRs at the end", "a\nend\r\r", {"a", "end", ""}},
        {"LF CR", "a\n\rb", {"a", "", "b"}},
        {"empty", "", {}},
        {"NUL inside", QByteArray("a\0b\n", 4), {std::string("a\0b", 3)}},
        {"CR LF across the reader's chunks", acrossChunks, acrossChunksLines},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readLines(c.content), c.lines);
    }
    EXPECT_FALSE(TextLineReader("/nonexistent/file").isOpen());
}

// A UTF-8 byte order mark at the start of the file is no part of its first line; anywhere else it
// is text, as are other bytes that begin like it.
TEST(TextLineReader, AByteOrderMarkAtTheStartIsSkipped) {
    using Lines = std::vector<std::string>;
    const QByteArray mark = "\xEF\xBB\xBF";
    // Only one mark is dropped, and only when complete: a second one stays as text, and so do two
    // of its three bytes. A file with nothing but the mark has no lines.
    const struct {
        const char* name;
        QByteArray content;
        Lines lines;
    } cases[] = {
        {"first", mark + "[HEADER]\r\nx", {"[HEADER]", "x"}},
        {"alone", mark, {}},
        {"before an empty line", mark + "\r\nx", {"", "x"}},
        {"twice", mark + mark + "a", {mark.toStdString() + "a"}},
        {"on the second line", "a\n" + mark + "b", {"a", mark.toStdString() + "b"}},
        {"cut short",
         "\xEF\xBB" + QByteArray("a"),
         {"\xEF\xBB"
          "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readLines(c.content), c.lines);
    }
    // The mark does not count against the line's length.
    bool stopped = false;
    // The first line takes 1002 bytes in the file, 3 for the mark and 999 of text, and is still
    // accepted.
    EXPECT_EQ(readLines(mark + QByteArray(999, 'x'), &stopped), Lines{std::string(999, 'x')});
    EXPECT_FALSE(stopped);
}

TEST(TextLineReader, LinesOfMoreThan999CharactersEndTheReading) {
    const QByteArray ok(999, 'x');
    const QByteArray tooLong(1000, 'y');
    bool stopped = false;
    // The limit counts the text without its line end: 999 characters pass whether CR LF, a lone CR
    // or the end of the file follows.
    EXPECT_EQ(readLines("1\n" + ok + "\r\n2\n" + ok, &stopped).size(), 4u);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(readLines("1\n" + ok + "\r", &stopped).size(), 2u);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(readLines("1\r" + ok + "\r" + ok + "\r2", &stopped).size(), 4u);
    EXPECT_FALSE(stopped);
    // The line that is too long is not returned, not even in part, and the "2" after it is never
    // reached; the lines before it are kept.
    EXPECT_EQ(readLines("1\r" + tooLong + "\r2", &stopped), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(readLines("1\r\n2\n" + tooLong + "\r\n3\n", &stopped), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(readLines("1\n" + tooLong, &stopped).size(), 1u);
    EXPECT_TRUE(stopped);

    // Lines across the reader's buffer boundary come out whole.
    QByteArray many;
    // The numbers and their mixed line ends come to 118890 bytes, more than one 64 KiB chunk. Line
    // i holds the number i, so a lost or split line would show.
    for (int i = 0; i < 20000; ++i)
        many += QByteArray::number(i) + (i % 2 ? "\r\n" : "\n");
    const auto lines = readLines(many);
    ASSERT_EQ(lines.size(), 20000u);
    EXPECT_EQ(lines[12345], "12345");
}

TEST(NumberReading, IntegersAndDecimals) {
    using numberreading::readDecimal;
    using numberreading::readInt32;
    using V = std::string_view;
    // A leading plus is accepted here, unlike in the decimal and whole-number readers below.
    // Values past the 32-bit limits give no result instead of wrapping around, and blanks are not
    // trimmed.
    struct IntCase {
        V text;
        std::optional<std::int32_t> value;
    } ints[] = {{"812", 812},
                {"-5", -5},
                {"+7", 7},
                {"0", 0},
                {"2147483647", 2147483647},
                {"-2147483648", -2147483647 - 1},
                {"2147483648", {}},
                {"99999999999", {}},
                {"", {}},
                {"-", {}},
                {" 1", {}},
                {"1 ", {}},
                {"1e3", {}},
                {"0x10", {}}};
    for (const auto& c : ints)
        EXPECT_EQ(readInt32(c.text), c.value) << c.text;

    // Point and comma both serve as the decimal mark, but digits are needed on either side of it,
    // so ".5" and "5." are refused.
    struct DecimalCase {
        V text;
        std::optional<double> value;
    } decimals[] = {{"1.5", 1.5}, {"1,5", 1.5}, {"50", 50.0}, {"-2.25", -2.25}, {"25.00", 25.0},
                    {"1e3", {}},  {".5", {}},   {"5.", {}},   {" 1", {}},       {"1.2.3", {}},
                    {"1,-5", {}}, {"", {}},     {"+1", {}}};
    for (const auto& c : decimals)
        EXPECT_EQ(readDecimal(c.text), c.value) << c.text;

    // A fraction is allowed if it is all zeros: "-3,00" gives -3, while "2,05" is refused rather
    // than cut to 2. The range check still applies, so "2147483648.0" fails by one.
    struct WholeCase {
        V text;
        std::optional<std::int32_t> value;
    } wholes[] = {
        {"2", 2},      {"2.0", 2},       {"-3,00", -3},        {"0.000", 0}, {"2.5", {}}, {"2,05", {}},
        {"2.", {}},    {"2.000001", {}}, {"2147483648.0", {}}, {"+2", {}},   {"1e3", {}}, {" 2", {}},
        {"2.0.0", {}}, {"", {}}};
    for (const auto& c : wholes)
        EXPECT_EQ(numberreading::readWholeNumber(c.text), c.value) << c.text;
    EXPECT_EQ(numberreading::readWholeNumber(std::u16string_view(u"16,0")), 16);

    EXPECT_TRUE(numberreading::isInteger(V("-12")));
    EXPECT_FALSE(numberreading::isInteger(V("+12")));
    EXPECT_FALSE(numberreading::isInteger(V("")));
    // This checks the form only: 99999999999 counts as an integer here, though readInt32 refuses
    // it above. A true result does not promise that the value fits.
    EXPECT_TRUE(numberreading::isInteger(std::u16string_view(u"99999999999")));
}

TEST(MeasurementTime, StartTimeTextsAndStamps) {
    using measurementtime::fileNameStamp;
    using measurementtime::startTimeText;
    // Milliseconds are cut off, not rounded: 750 and even 999 ms leave the second at 30.
    EXPECT_EQ(startTimeText(TDateTime::encode(2015, 9, 11, 7, 5, 30, 750)), "11.09.2015 07:05.30");
    EXPECT_EQ(startTimeText(TDateTime::encode(2015, 9, 11, 7, 5, 30, 999)), "11.09.2015 07:05.30");
    // A value a hair below the second still writes that second.
    EXPECT_EQ(startTimeText(TDateTime(TDateTime::encode(2015, 9, 11, 7, 5, 30).value() - 1e-11)),
              "11.09.2015 07:05.30");
    // The start text writes the year 999 without padding, while the file name stamp below fills it
    // to four digits, 0999.
    EXPECT_EQ(startTimeText(TDateTime::encode(999, 1, 2, 23, 59, 59)), "02.01.999 23:59.59");
    EXPECT_EQ(fileNameStamp(TDateTime::encode(2015, 9, 11, 7, 5, 30)), "11_09_2015_07_05_30");
    EXPECT_EQ(fileNameStamp(TDateTime::encode(999, 1, 2, 3, 4, 5)), "02_01_0999_03_04_05");
}

TEST(MeasurementTime, StartTimesReadByPosition) {
    using measurementtime::parseStartTime;
    const TDateTime expected = TDateTime::encode(2015, 9, 11, 7, 5, 30);
    // Digits are taken from fixed positions, so other separators and trailing text do no harm. A
    // day that the month lacks, hour 24, minute 60, a letter among the digits or a text without
    // seconds gives no value.
    struct Case {
        const char16_t* text;
        bool valid;
    } cases[] = {
        {u"11.09.2015 07:05.30", true},  {u"11/09/2015 07:05:30", true},  {u"11.09.2015 07:05.30 x", true},
        {u"31.02.2015 07:05.30", false}, {u"11.09.2015 07:05", false},    {u"11.09.2015 24:05.30", false},
        {u"11.09.2015 07:60.30", false}, {u"1a.09.2015 07:05.30", false}, {u"", false}};
    for (const auto& c : cases) {
        const auto value = parseStartTime(QStringView(c.text));
        // Must be an ASSERT: the value is dereferenced below, which is not allowed on an empty
        // optional.
        ASSERT_EQ(value.has_value(), c.valid) << QString::fromUtf16(c.text).toStdString();
        if (c.valid) {
            EXPECT_TRUE(sameMillisecond(*value, expected));
        }
    }
    // The earliest date tried, 1 January 1900, is an ordinary valid start and not a sign of
    // failure.
    EXPECT_TRUE(sameMillisecond(*parseStartTime(u"01.01.1900 00:00.00"), TDateTime::encode(1900, 1, 1)));
}

} // namespace

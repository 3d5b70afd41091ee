// The HVX records, the acceleration text reader and the journal built from an HVX measurement.
#include "files/AccelerationTextParser.h"
#include "files/HvxModel.h"
#include "files/JournalCollector.h"
#include "files/RegularRows.h"
#include "files/TextScan.h"
#include "records/PersonalInfo.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ZEREDIRA_WIDE_ROWS=absent runs these tests as a processor without the wide rows reader would
// (a CTest entry of its own), wherever they run.
const bool wideRowsReportedAbsent = [] {
    // getenv gives null when the variable is unset, so the null test has to come before the
    // string_view, which may not be built from a null pointer. Only the exact word "absent"
    // counts; another value leaves the processor's own answer in force.
    const char* absent = std::getenv("ZEREDIRA_WIDE_ROWS");
    if (!absent || std::string_view(absent) != "absent")
        return false;
    // This runs while the file's statics are being set up, ahead of the first test, so the tests
    // below see one answer from regularrows::available() throughout. The flag returned here only
    // keeps the wide rows test from printing that the processor lacks the instructions.
    regularrows::reportAbsent();
    return true;
}();

// Pins the defaults and then the edges of the accepted ranges. A refused value leaves the default
// behind, and the defaults differ: 0 for weight and height, -1 for the heart rates, metMax and
// vitalCapacity.
TEST(HvxPerson, DefaultsAndRanges) {
    HvxPerson person;
    EXPECT_TRUE(sameMillisecond(person.birthDate(), TDateTime::encode(1970, 1, 1)));
    EXPECT_TRUE(person.isMale());
    EXPECT_EQ(person.weight(), 0);
    EXPECT_EQ(person.height(), 0);
    EXPECT_EQ(person.activityClass(), 0.0);
    EXPECT_EQ(person.metMax(), -1.0);
    EXPECT_EQ(person.minHr(), -1);
    EXPECT_EQ(person.maxHr(), -1);
    EXPECT_EQ(person.vitalCapacity(), -1.0);

    // Setter and getter travel as member pointers, so one loop serves the four integer fields. The
    // rows sit on both sides of a limit: weight 34 reads back as 0 and 35 as 35, while 250 is
    // taken and 251 is not.
    struct IntCase {
        void (HvxPerson::*set)(std::int32_t);
        std::int32_t (HvxPerson::*get)() const;
        std::int32_t value;
        std::int32_t expected;
    } ints[] = {
        {&HvxPerson::setWeight, &HvxPerson::weight, 34, 0},
        {&HvxPerson::setWeight, &HvxPerson::weight, 35, 35},
        {&HvxPerson::setWeight, &HvxPerson::weight, 250, 250},
        {&HvxPerson::setWeight, &HvxPerson::weight, 251, 0},
        {&HvxPerson::setHeight, &HvxPerson::height, 99, 0},
        {&HvxPerson::setHeight, &HvxPerson::height, 100, 100},
        {&HvxPerson::setHeight, &HvxPerson::height, 251, 0},
        {&HvxPerson::setMinHr, &HvxPerson::minHr, 29, -1},
        {&HvxPerson::setMinHr, &HvxPerson::minHr, 100, 100},
        {&HvxPerson::setMinHr, &HvxPerson::minHr, 101, -1},
        {&HvxPerson::setMaxHr, &HvxPerson::maxHr, 99, -1},
        {&HvxPerson::setMaxHr, &HvxPerson::maxHr, 100, 100},
        {&HvxPerson::setMaxHr, &HvxPerson::maxHr, 240, 240},
        {&HvxPerson::setMaxHr, &HvxPerson::maxHr, 241, -1},
    };
    for (const auto& c : ints) {
        // A new person for each row, so that a refused value shows up as the default and not as
        // what an earlier row stored.
        HvxPerson fresh;
        (fresh.*c.set)(c.value);
        EXPECT_EQ((fresh.*c.get)(), c.expected) << c.value;
    }
    // The doubles are compared exactly, which works because the values in the table have exact
    // binary forms. Activity class is the field here that takes a negative number: -3.75 comes
    // back unchanged.
    struct DoubleCase {
        void (HvxPerson::*set)(double);
        double (HvxPerson::*get)() const;
        double value;
        double expected;
    } doubles[] = {
        {&HvxPerson::setMetMax, &HvxPerson::metMax, 27.0, 27.0},
        {&HvxPerson::setMetMax, &HvxPerson::metMax, 27.5, -1.0},
        {&HvxPerson::setMetMax, &HvxPerson::metMax, 1.0, 1.0},
        {&HvxPerson::setVitalCapacity, &HvxPerson::vitalCapacity, 0.5, -1.0},
        {&HvxPerson::setVitalCapacity, &HvxPerson::vitalCapacity, 10.0, 10.0},
        {&HvxPerson::setActivityClass, &HvxPerson::activityClass, -3.75, -3.75},
    };
    for (const auto& c : doubles) {
        HvxPerson fresh;
        (fresh.*c.set)(c.value);
        EXPECT_EQ((fresh.*c.get)(), c.expected) << c.value;
    }
    person.setFirstName("Anna");
    person.setLastName("Virtanen");
    EXPECT_EQ(person.getFullName(), "Anna Virtanen");
}

// The rules a record must meet by itself, before the journal compares it with others. Each refused
// record is paired with a near neighbour that passes, so a shifted limit fails one of the two.
TEST(HvxRecords, AcceptanceRules) {
    // The end is fixed at -1, which shows that a marker without an end is still acceptable. What
    // decides is a name that isn't empty and a position of 0 or more.
    auto marker = [](const char* name, int position) { return HvxMarker{name, position, -1}; };
    EXPECT_FALSE(marker("", 10).isAcceptable());
    EXPECT_TRUE(marker("Nap", 0).isAcceptable());
    EXPECT_FALSE(marker("Nap", -1).isAcceptable());

    // A note needs units of 0 or more, or a text: 0 with no text passes, -1 with no text fails,
    // and -1 with a text passes. The date is judged apart from that, so the 1900 note fails
    // although it has both, while a default-constructed date is accepted.
    const TDateTime day = TDateTime::encode(2015, 9, 11);
    EXPECT_TRUE((HvxNote{day, 0, ""}).isAcceptable());
    EXPECT_FALSE((HvxNote{day, -1, ""}).isAcceptable());
    EXPECT_TRUE((HvxNote{day, -1, "text"}).isAcceptable());
    EXPECT_FALSE((HvxNote{TDateTime::encode(1900, 1, 1), 3, "text"}).isAcceptable());
    EXPECT_TRUE((HvxNote{TDateTime(), 3, ""}).isAcceptable());

    // The limit is on length: 159 - 100 = 59 is refused and 160 - 100 = 60 is accepted. A negative
    // type or a negative start is refused even when the length is sufficient, as in the last row,
    // which spans 161.
    EXPECT_FALSE((HvxPeriod{0, 100, 159, ""}).isAcceptable());
    EXPECT_TRUE((HvxPeriod{0, 100, 160, ""}).isAcceptable());
    EXPECT_FALSE((HvxPeriod{-1, 100, 160, ""}).isAcceptable());
    EXPECT_FALSE((HvxPeriod{1, -1, 160, ""}).isAcceptable());
}

// The scans that read several characters at once agree with their plain forms, on hand-picked
// texts and on random ones over the characters that matter.
TEST(TextScan, WideScansAgreeWithThePlainOnes) {
    std::vector<std::u16string> texts = {u"0;",
                                         u"7,",
                                         u"12\n",
                                         u"999;",
                                         u"1234,",
                                         u"12345;",
                                         u"-8,",
                                         u"99999999;",
                                         u"123456789,",
                                         u"00000000000001;",
                                         u";",
                                         u"",
                                         u"x1;",
                                         u"1x;",
                                         u"\u0660\u0661;",
                                         u"\uff10;",
                                         u"/:;",
                                         u"4294967295;",
                                         u"\uff0c\u812c\u012c\u013b\u010a,"};
    // A fixed seed gives the same texts on every run, so a failure can be repeated. The arithmetic
    // is unsigned and wraps on purpose.
    std::uint32_t state = 7;
    const char16_t alphabet[] = u"0123456789,;\n- x\u0130";
    for (int i = 0; i < 20000; ++i) {
        std::u16string text;
        for (int k = 0; k < 16; ++k) {
            state = state * 1103515245u + 12345u;
            // The state is shifted down because the low bits of such a generator repeat after a
            // short cycle. The - 1 keeps the literal's closing null out of the choice, leaving 17
            // characters.
            text += alphabet[(state >> 16) % (sizeof alphabet / sizeof alphabet[0] - 1)];
        }
        texts.push_back(text);
    }
    for (std::u16string text : texts) {
        const std::u16string shown = text;
        // The scans read a fixed width, whatever the text's length, so even the empty text needs
        // real characters behind it. "#" is neither digit, minus, separator nor line end, so the
        // padding adds nothing to the masks.
        text.resize(32, u'#');
        SCOPED_TRACE(std::string(shown.begin(), shown.end()));
        const textscan::Kinds wideKinds = textscan::kinds(text.data());
        const textscan::Kinds plainKinds = textscan::kindsPlain(text.data());
        EXPECT_EQ(wideKinds.separators, plainKinds.separators);
        EXPECT_EQ(wideKinds.lineEnds, plainKinds.lineEnds);
        EXPECT_EQ(wideKinds.digits, plainKinds.digits);
        EXPECT_EQ(wideKinds.minus, plainKinds.minus);
        for (unsigned length = 1; length <= textscan::maxDigitsValued; ++length) {
            std::uint32_t wideValue = 0;
            std::uint32_t plainValue = 0;
            // Both forms must first agree on whether these characters are digits throughout; the
            // values are compared only when they are, as a refused run has no value to compare.
            const bool wide = textscan::digitsOfLength(text.data(), length, wideValue);
            EXPECT_EQ(wide, textscan::digitsOfLengthPlain(text.data(), length, plainValue)) << length;
            if (wide) {
                EXPECT_EQ(wideValue, plainValue) << length;
            }
            // Read back from where the digits end, with what lies before them in the lanes.
            for (unsigned end = textscan::maxDigitsValued; end <= 16; ++end) {
                std::uint32_t endingValue = 0;
                // The same digits are addressed from behind: with length 3 and end 10 they are
                // characters 7, 8 and 9, which the plain form reads from end - length. The ends
                // start at maxDigitsValued, so that start never falls before the text.
                const bool ending = textscan::digitsEndingAt(text.data() + end, length, endingValue);
                EXPECT_EQ(ending,
                          textscan::digitsOfLengthPlain(text.data() + end - length, length, plainValue))
                    << length << " " << end;
                if (ending) {
                    EXPECT_EQ(endingValue, plainValue) << length << " " << end;
                }
            }
        }
    }
}

// Three values read at once, each right-aligned against its end with what lies before it in the
// lanes, as one at a time reads them.
TEST(TextScan, ThreeValuesAsOneAtATime) {
    std::uint32_t state = 5;
    // Captures the state by reference, so successive calls continue one sequence. Adding or
    // removing a call changes the texts that follow it.
    auto next = [&state](unsigned bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    for (int i = 0; i < 20000; ++i) {
        std::u16string text;
        // About one character in three is not a digit, which puts signs, separators and junk right
        // before the runs written below. A reader that failed to mask those out would give a wrong
        // value.
        for (int k = 0; k < 40; ++k)
            text += char16_t(next(3) == 0 ? u"-,;x"[next(4)] : u'0' + next(10));
        const char16_t* ends[3];
        unsigned lengths[3];
        bool negative[3];
        for (int k = 0; k < 3; ++k) {
            lengths[k] = 1 + next(textscan::maxDigitsValued);
            // The end lies between 8 and 39, so it stays within the 40 characters and has at least
            // 8 of them before it.
            const std::size_t end = 8 + next(32);
            negative[k] = next(2) == 0;
            // Writes the run itself: length 3 and end 20 fill characters 17 to 19. Runs may
            // overlap, which does no harm, since a later one replaces digits of an earlier one
            // with other digits.
            for (std::size_t at = end - lengths[k]; at < end; ++at)
                text[at] = char16_t(u'0' + next(10));
            // The pointers stay good because the text keeps its size from here on; later rounds of
            // this loop only overwrite characters in place.
            ends[k] = text.data() + end;
        }
        std::int32_t wide[3], plain[3];
        // The sign comes from the flags and not from the text, so a "-" that happens to stand
        // before a run must not change the result.
        textscan::threeValues(ends, lengths, negative, wide);
        textscan::threeValuesPlain(ends, lengths, negative, plain);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // Compared as vectors so that a failure prints the three values of both forms together.
        EXPECT_EQ(std::vector<std::int32_t>(wide, wide + 3), std::vector<std::int32_t>(plain, plain + 3));
    }
}

// The masks cover the bottom bit, the top bit, the first bit of the upper half and a mask with
// both ends set, where the lower one must win. An empty mask is not tried, so this test promises
// nothing about zero.
TEST(TextScan, LowestSetBitOfMasks) {
    const struct {
        std::uint64_t mask;
        unsigned index;
    } cases[] = {{1, 0},
                 {0xf0, 4},
                 {0x8000000000000001ULL, 0},
                 {0x8000000000000000ULL, 63},
                 {0x0000000100000000ULL, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(textscan::lowestSetBit(c.mask), c.index) << std::hex << c.mask;
    const std::uint64_t low = 0x8000000000000fa1ULL;
    const std::uint64_t high = 0x0123456789abcdefULL;
    for (unsigned offset = 0; offset < 64; ++offset) {
        // A 128-bit shift serves as the reference: the result is 64 bits starting at the offset,
        // filled up from the high word. At offset 4 that is 0xf8000000000000fa, whose top digit is
        // the lowest of high. Offset 0 matters because a plain shift of high by 64 - offset would
        // then be a shift by 64, which C++ leaves undefined.
        const unsigned __int128 both = (unsigned __int128)(high) << 64 | low;
        EXPECT_EQ(textscan::bitsFrom(low, high, offset), std::uint64_t(both >> offset)) << offset;
    }
}

using RowReading = AccelerationTextParser::RowReading;

// Collects what the parser hands out.
AccelerationTextParser collectingParser(std::vector<std::array<int, 3>>& samples,
                                        RowReading reading = RowReading::Widest) {
    // The callback keeps a reference to the caller's vector, so the vector must outlive the
    // parser. The samples are copied out during the call, and nothing here holds on to the pointer
    // afterwards.
    return AccelerationTextParser(
        [&samples](const AccelerationTextParser::Sample* s, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i)
                samples.push_back({s[i].x, s[i].y, s[i].z});
        },
        reading);
}

// The samples that count: those after the text's last ";" or line feed are taken back.
std::vector<std::array<int, 3>> parseAcceleration(const std::vector<std::u16string>& pieces,
                                                  RowReading reading = RowReading::Widest) {
    std::vector<std::array<int, 3>> samples;
    AccelerationTextParser parser = collectingParser(samples, reading);
    parser.begin();
    for (const auto& piece : pieces)
        parser.feed(piece.data(), piece.size());
    // The count is taken in a statement of its own so that the size on the next line is read after
    // finish() has run. For "1,2,3;4,5,6" the parser has handed out two samples and reports one,
    // so one remains.
    const std::size_t notCounted = parser.finish();
    samples.resize(samples.size() - notCounted);
    return samples;
}

// Cuts fall inside rows and inside values' surroundings, yet the samples must not depend on them.
// The table also fixes what a bad piece does: it drops the values gathered so far and the count
// starts again with the next piece.
TEST(AccelerationText, TriplesWhateverThePieces) {
    using Samples = std::vector<std::array<int, 3>>;
    const Samples one{{1, 2, 3}};
    const Samples two{{1, 2, 3}, {4, 5, 6}};
    struct Case {
        // To trace the row "1, 2,3;-,1,2;--1,2,3;1-,2,3;": " 2" drops the 1, "-" drops the 3,
        // "--1" drops 1 and 2, and "1-" drops 2 and 3. The last 2 and 3 lack a third value, so
        // nothing comes out. If bad pieces were merely skipped, 1, 3, 1 would have formed a
        // sample.
        std::vector<std::u16string> pieces;
        Samples samples;
    } cases[] = {
        {{u"1,2,3;4,5,6;"}, two},
        {{u"1,2,3;4,", u"5,6;"}, two},
        {{u"1", u",2,3;", u"4,5", u",6;"}, two},
        {{u"1,2,3;x;4,5,6;"}, two},
        {{u"1,2,3;4,5,6\n"}, two},
        {{u"1,2,3;4,5,6;  "}, two},
        // Only what a ";" or a line feed ends counts, once the text has one.
        {{u"1,2,3;4,5,6"}, one},
        {{u"1", u",2,3;", u"4,5", u",6"}, one},
        {{u"1,2,3\n4,5,6"}, one},
        {{u";1,2,3"}, {}},
        {{u"1,2;3"}, {}},
        {{u"1,2,;3,4,5"}, {}},
        // A text without either is read whole.
        {{u"1,2,3"}, one},
        {{u"1,2,3,4"}, one},
        {{u"1,2", u",3,4,5,6"}, two},
        {{u";;1,2,3\n-4,5,-6\n"}, {{1, 2, 3}, {-4, 5, -6}}},
        {{u"1,2,99999999999;7,8,9;"}, {{7, 8, 9}}},
        {{u"000000000001,-0000000000002,2147483647;"}, {{1, -2, 2147483647}}},
        {{u"1,2,2147483648;1,2,-2147483649;"}, {}},
        {{u"1, 2,3;-,1,2;--1,2,3;1-,2,3;"}, {}},
        {{u"-2147483648,2147483647,0"}, {{-2147483647 - 1, 2147483647, 0}}},
        {{u""}, {}},
    };
    for (const auto& c : cases) {
        // The bar marks where one piece ends and the next begins, so a failing row shows its cuts.
        std::u16string text;
        for (const auto& piece : c.pieces)
            text += piece + u"|";
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        EXPECT_EQ(parseAcceleration(c.pieces), c.samples);
    }
}

// More samples than the parser holds at a time: handed out in parts, the rule unchanged.
TEST(AccelerationText, LongTexts) {
    // Two texts with the same 2500 samples: one ends its rows with ";", the other has neither ";"
    // nor line feed and so counts whole. The digit 0 gives "-0", which must read as plain 0.
    std::u16string terminated, commasOnly;
    std::vector<std::array<int, 3>> expected;
    for (int i = 0; i < 2500; ++i) {
        const std::u16string v = u"-" + std::u16string(1, char16_t(u'0' + i % 10));
        terminated += v + u"," + v + u"," + v + u";";
        commasOnly += v + u"," + v + u"," + v + u",";
        expected.push_back({-(i % 10), -(i % 10), -(i % 10)});
    }
    for (const RowReading reading : {RowReading::Widest, RowReading::Portable}) {
        // The trailing 7,8,9 has no end and must be taken back alone, although the samples before
        // it have left the parser in earlier parts.
        EXPECT_EQ(parseAcceleration({terminated + u"7,8,9"}, reading), expected);
        // A row is 9 characters, so character 7000 is 7 into row 778: the cut separates the third
        // value's "-" from its digit, and the sign has to survive between two feeds.
        EXPECT_EQ(parseAcceleration({terminated.substr(0, 7000), terminated.substr(7000)}, reading),
                  expected);
        EXPECT_EQ(parseAcceleration({commasOnly}, reading), expected);
    }
}

// Long texts read in large pieces, which the block loops take, give what a character at a time
// gives, cut anywhere and whichever rows reader runs. Three kinds of text: rows of all sorts of
// values with junk now and then (long digit runs, a "-" alone, the 32-bit limits, characters
// beyond a byte, line ends inside rows); rows of short values with a little of the same junk and
// now and then a value too many or too few; and long lines of short values, rarely ended.
TEST(AccelerationText, BlocksReadAsCharactersDo) {
    // The two numbers are odds: 8 means about one in eight. The lists are drawn from evenly, so
    // repeating an entry makes it likelier.
    struct Kind {
        std::vector<std::u16string> values;
        unsigned junkOneIn;
        unsigned lineEndInRowOneIn;
        std::vector<std::u16string> rowEnds;
    };
    // No value here has more than eight digits, the longest the wide rows reader takes; the
    // regular rows test below shows it stopping at nine.
    const std::vector<std::u16string> shortValues = {
        u"0", u"7", u"-12", u"1234", u"-1050", u"32767", u"-32768", u"99999999", u"-9999999", u"-12345678"};
    const Kind kinds[] = {
        {{u"0", u"7", u"-12", u"1234", u"-1050", u"12345678", u"99999999", u"123456789", u"-100000000",
          u"2147483647", u"-2147483648", u"0000000000042"},
         8,
         8,
         {u";", u"\n", u";\n", u"\uff0c", u"\u812c;"}},
        {shortValues, 60, 60, {u";\n", u"\n", u";", u",\n", u"\n\n", u";\n;"}},
        {shortValues, 200, 1000, {u",", u",", u",", u",", u",", u",", u",", u",", u",", u";"}},
    };
    // Some of these shift the row and don't just spoil it: "5,6" brings a value too many, and ""
    // leaves one out.
    const std::u16string junk[] = {u"2147483648", u"-",      u"",       u"x",   u"1x", u"--1",
                                   u"\uff10",     u"\u0130", u"\u812c", u"5,6", u"1-2"};
    std::uint32_t state = 11;
    auto next = [&state](std::size_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    for (const Kind& kind : kinds) {
        std::size_t samples = 0;
        for (int round = 0; round < 40; ++round) {
            std::u16string text;
            while (text.size() < 3000) {
                for (int k = 0; k < 3; ++k) {
                    text += next(kind.junkOneIn) == 0 ? junk[next(std::size(junk))]
                                                      : kind.values[next(kind.values.size())];
                    // The first two values of a row normally end in a comma, and now and then in a
                    // row end instead; the third always takes a row end. In the last kind nine row
                    // ends of ten are commas, so lines run on for many rows.
                    text += k < 2 && next(kind.lineEndInRowOneIn) != 0
                                ? u","
                                : kind.rowEnds[next(kind.rowEnds.size())];
                }
            }
            std::vector<std::u16string> characters, pieces;
            // One character per feed leaves nothing for the block loops to take, which makes this
            // reading the reference for the others.
            for (char16_t c : text)
                characters.push_back(std::u16string(1, c));
            for (std::size_t at = 0; at < text.size();) {
                // Lengths run from 1 to 700. substr stops at the text's end, so the last piece may
                // be shorter than drawn and the loop still ends.
                const std::size_t length = 1 + next(700);
                pieces.push_back(text.substr(at, length));
                at += length;
            }
            const auto expected = parseAcceleration(characters);
            // Counted so that agreement means something: had the reference found no samples, two
            // empty results would compare equal in each round.
            samples += expected.size();
            SCOPED_TRACE(std::to_string(&kind - kinds) + " " + std::to_string(round));
            for (const RowReading reading : {RowReading::Widest, RowReading::Portable}) {
                EXPECT_EQ(parseAcceleration({text}, reading), expected);
                EXPECT_EQ(parseAcceleration(pieces, reading), expected);
            }
        }
        EXPECT_GT(samples, 40u * 30u); // most rows are whole
    }
}

// The wide rows reader reads what the walk piece by piece reads, and stops at the first row it may
// not read whole: the rows it read and whether their last ones come after a line end are checked
// against the walk over the same characters, and nothing is written past those rows. Where it
// cannot run, the parser does not choose it and reads every row of the same texts as the walk.
TEST(RegularRows, ReadsRowsAsTheWalkDoesAndStopsAtOthers) {
    auto repeat = [](const std::u16string& row, int times) {
        std::u16string text;
        for (int i = 0; i < times; ++i)
            text += row;
        return text;
    };
    const std::u16string regular = repeat(u"12,-345,6789;\n", 40);
    // Five rows of 63 characters: what follows ends the first block of 64.
    const std::u16string firstBlock = u"1,2,3;\n" + repeat(u"12,-345,6789;\n", 4);
    // Stands for a row count that isn't fixed, because how far a run goes depends on the reader.
    // It cannot be mistaken for a real count, as no case allows more than 100 rows.
    const std::size_t any = std::size_t(-1);
    // The cases with 0 or 5 rows put the obstacle in the first row, or right at the edge of the
    // first 64 characters. In "too short to read" seven whole rows fit into the 100 characters,
    // and the reader still leaves them for the parser's other path.
    const struct Case {
        const char* what;
        std::u16string text;
        std::size_t maxRows;
        std::size_t rows; // `any` for some
    } cases[] = {
        {"regular rows", regular, 100, any},
        {"line feeds alone, widest values", repeat(u"-2147483,99999999,-0\n", 30), 100, any},
        {"a ';' after each value", repeat(u"1;-2;3;\n", 40), 100, any},
        {"no line ends", repeat(u"1,22,-333,", 60), 100, any},
        {"line ends before the first row", u";\n\n" + regular, 100, any},
        {"as many rows as there is room for", regular, 2, 2},
        {"junk in the first row", u"1,x,3;\n" + regular, 100, 0},
        {"an empty piece in the first row", u"1,,3;\n" + regular, 100, 0},
        {"nine digits", u"123456789,1,2;\n" + regular, 100, 0},
        {"a value too many", u"1,2,3,4;\n" + regular, 100, 0},
        {"a '-' alone", u"-,1,2;\n" + regular, 100, 0},
        {"a '-' inside a value", u"1-2,3,4;\n" + regular, 100, 0},
        {"a digit beyond a byte", u"1,2,\u0133;\n" + regular, 100, 0},
        {"a separator beyond a byte", u"1\uff0c2,3,4;\n" + regular, 100, 0},
        {"a blank between values", u"1 2,3,4;\n" + regular, 100, 0},
        {"a '-' ending a block, a ',' starting the next", firstBlock + u"-,1,2;\n" + regular, 100, 5},
        {"a blank ending a block", firstBlock + u" 1,2,3;\n" + regular, 100, 5},
        {"a blank starting a block", firstBlock + u"1 2,3,4;\n" + regular, 100, 5},
        {"too short to read", regular.substr(0, 100), 100, 0},
    };
    // Without the instructions the reader must not be called directly, so this branch checks the
    // parser's choice and its results and returns before the calls below.
    if (!regularrows::available()) {
        std::vector<std::array<int, 3>> unused;
        EXPECT_FALSE(collectingParser(unused, RowReading::Widest).readsWideRows());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<std::u16string> characters;
            for (const char16_t character : c.text)
                characters.push_back(std::u16string(1, character));
            EXPECT_EQ(parseAcceleration({c.text}), parseAcceleration(characters));
        }
        // Printed only when the processor itself lacks the instructions; a run that was told to
        // act so would gain nothing from the message.
        if (!wideRowsReportedAbsent)
            std::printf("this processor has no 512-bit byte permutes (AVX-512 VBMI2): only the portable rows "
                        "reader ran\n");
        return;
    }
    std::vector<std::array<int, 3>> unused;
    EXPECT_TRUE(collectingParser(unused, RowReading::Widest).readsWideRows());
    // Portable must hold even where the wide reader is available; the comparisons with the walk
    // rely on it.
    EXPECT_FALSE(collectingParser(unused, RowReading::Portable).readsWideRows());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Room for 100 rows of three values and 16 slots more, all holding one pattern that is
        // none of the texts' values. A slot that changes beyond the rows reported betrays a write
        // too far.
        std::vector<std::int32_t> values(3 * 100 + 16, 0x5a5a5a5a);
        const regularrows::Run run =
            regularrows::read(c.text.data(), c.text.size(), values.data(), c.maxRows);
        if (c.rows == any) {
            EXPECT_GT(run.rows, 0u);
        } else {
            EXPECT_EQ(run.rows, c.rows);
        }
        // Characters and rows go together: a run that reads no row must also report nothing
        // consumed, or the characters it passed over would be lost to whoever reads on from there.
        EXPECT_EQ(run.characters == 0, run.rows == 0);
        std::vector<std::array<int, 3>> walked;
        // Portable keeps the wide reader from being checked against itself. The walk gets exactly
        // the characters the run claims, so a claim too short or a row misread shows up as
        // different samples.
        AccelerationTextParser walk = collectingParser(walked, RowReading::Portable);
        walk.begin();
        walk.feed(c.text.data(), run.characters);
        const std::size_t notCounted = walk.finish();
        std::vector<std::array<int, 3>> read;
        for (std::size_t i = 0; i < run.rows; ++i)
            read.push_back({values[3 * i], values[3 * i + 1], values[3 * i + 2]});
        EXPECT_EQ(read, walked);
        // The walked samples are not trimmed, so both lists hold the unended rows too. Where the
        // run saw no line end the walk counts the text whole and returns 0; otherwise both must
        // report the same number of rows after the last one.
        EXPECT_EQ(notCounted, run.lineEnd ? run.rowsAfterLineEnd : 0);
        // With room for two rows, for instance, slots 0 to 5 may change and slots 6 to 315 must
        // still hold the pattern.
        EXPECT_TRUE(std::all_of(values.begin() + std::ptrdiff_t(3 * run.rows), values.end(),
                                [](std::int32_t v) { return v == 0x5a5a5a5a; }));
    }
}

// The first text is abandoned without finish(), in the middle of a value. If begin() kept
// anything, the 2 would join the 7 and the result would be 1, 27, 8.
TEST(AccelerationText, NothingCarriesIntoTheNextText) {
    std::vector<std::array<int, 3>> samples;
    AccelerationTextParser parser = collectingParser(samples);
    parser.begin();
    parser.feed(u"1,2", 3);
    parser.begin();
    parser.feed(u"7,8,9", 5);
    parser.finish();
    EXPECT_EQ(samples, (std::vector<std::array<int, 3>>{{7, 8, 9}}));
}

// Scenario rows: markers, periods and notes of measurements in order; the journal they give.
class Journal : public ::testing::Test {
protected:
    const TDateTime start = TDateTime::encode(2015, 9, 11, 22, 0, 0);
    JournalCollector journal;

    // Turns the kept markers into short rows such as "Nap 10-910", with times in whole seconds
    // from the start. Description and quality appear only when set, so an expected row without "
    // d=" also checks that there is no description.
    std::vector<std::string> markerSummary() const {
        std::vector<std::string> rows;
        const std::int64_t origin = start.toMilliseconds();
        for (const JournalMarker& m : journal.journalMarkers()) {
            std::string row = m.type.toStdString() + " " +
                              std::to_string((m.startTime.toMilliseconds() - origin) / 1000) + "-" +
                              std::to_string((m.endTime.toMilliseconds() - origin) / 1000);
            if (m.description)
                row += " d=" + m.description->toStdString();
            if (m.quality)
                row += " q=" + m.quality->toStdString();
            rows.push_back(row);
        }
        return rows;
    }
};

// The first record kept wins and later ones that overlap it are dropped, markers being taken
// before periods. Ends are inclusive: after 0-600 a marker at 600 is dropped and one at 601 stays.
// An end of -1 becomes 900 seconds after the position, so 10 gives 10-910. Sleep does not compete
// with Nap, but it does with a sleep period.
TEST_F(Journal, MarkersAndPeriods) {
    using Rows = std::vector<std::string>;
    struct Case {
        const char* what;
        std::vector<HvxMarker> markers;
        std::vector<HvxPeriod> periods;
        Rows rows;
    } cases[] = {
        {"default 15 minutes", {{"Nap", 10, -1}}, {}, {"Nap 10-910"}},
        {"same position dropped", {{"Nap", 0, -1}, {"Reading", 0, 100}}, {}, {"Nap 0-900"}},
        {"touching end dropped", {{"TV", 0, 600}, {"Eating", 600, 700}}, {}, {"Tv 0-600"}},
        {"covering dropped", {{"TV", 100, 200}, {"Eating", 0, 1000}}, {}, {"Tv 100-200"}},
        {"after the end kept", {{"TV", 0, 600}, {"Eating", 601, 700}}, {}, {"Tv 0-600", "Eating 601-700"}},
        {"sleep marker and nap both kept",
         {{"Sleep time", 0, -1}, {"Nap", 0, -1}},
         {},
         {"Sleep 0-900", "Nap 0-900"}},
        {"sleep marker drops the period", {{"Sleep time", 0, -1}}, {{0, 100, 160, "good"}}, {"Sleep 0-900"}},
        {"nap keeps the period",
         {{"Nap", 0, -1}},
         {{0, 100, 160, "good"}},
         {"Nap 0-900", "Sleep 100-160 q=good"}},
        {"lower-case name is Other", {{"tv", 5, 6}}, {}, {"Other 5-6 d=tv"}},
        {"period types",
         {},
         {{1, 0, 60, ""}, {0, 100, 200, ""}, {2, 300, 400, ""}, {7, 500, 600, ""}},
         {"Work 0-60", "Sleep 100-200", "Sleep 300-400", "Sleep 500-600"}},
        {"overlapping periods", {}, {{1, 0, 100, ""}, {0, 50, 300, ""}}, {"Work 0-100"}},
    };
    for (const auto& c : cases) {
        // The collector remembers records between calls, so without this the markers of one case
        // would push out those of the next.
        journal.clear();
        journal.collectJournal(c.markers, c.periods, {}, start);
        EXPECT_EQ(markerSummary(), c.rows) << c.what;
    }
}

TEST_F(Journal, KeptRecordsSpanThePersonsMeasurements) {
    journal.collectJournal({{"Driving", 0, 100}}, {}, {}, start);
    // TDateTime counts in days, so this is 50 seconds later. The meeting covers 50 to 150 and
    // meets the driving of 0 to 100, so it is dropped; the one a day later is kept, which makes
    // two.
    journal.collectJournal({{"Meeting", 0, 100}}, {}, {}, start + TDateTime(50.0 / 86400));
    journal.collectJournal({{"Meeting", 0, 100}}, {}, {}, start + TDateTime(1.0));
    EXPECT_EQ(journal.journalMarkers().size(), 2u);
    // The last argument chooses which kept markers are looked at. The journal holds only Driving
    // and Meeting here, so the same moment is taken under false and free under true.
    EXPECT_TRUE(journal.overlapsKeptMarker(start, start, false));
    EXPECT_FALSE(journal.overlapsKeptMarker(start, start, true));
    journal.clear();
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(Journal, OneNotePerDay) {
    const TDateTime day = TDateTime::encode(2015, 9, 11);
    // Half a day later is still the same date, so the second note yields to the first. In the next
    // call the note with 0 units would be acceptable by itself, yet its date is already taken by
    // the earlier measurement.
    journal.collectJournal({}, {}, {{day, 2, "first"}, {day + TDateTime(0.5), -1, "same day"}}, start);
    journal.collectJournal({}, {}, {{day, 0, ""}, {day + TDateTime(1.0), -1, "next day"}}, start);
    const auto& notes = journal.journalNotes();
    // An ASSERT, because the lines below index the list and must not run when it is shorter.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].alcoholUnits, 2);
    EXPECT_EQ(notes[0].text, "first");
    // The -1 units of the input become an absent value in the journal, not a negative number.
    EXPECT_FALSE(notes[1].alcoholUnits.has_value());
    EXPECT_EQ(notes[1].text, "next day");
    EXPECT_FALSE(notes[0].noteId.has_value());
}

TEST(JournalRecords, DefaultsAndTypes) {
    const JournalMarker marker;
    EXPECT_EQ(marker.type, "Other");
    EXPECT_TRUE(sameMillisecond(marker.startTime, TDateTime::encode(1970, 1, 1)));
    EXPECT_FALSE(marker.markerId || marker.description || marker.quality);
    const JournalNote note;
    EXPECT_TRUE(sameMillisecond(note.date, TDateTime::encode(1970, 1, 1)));
    EXPECT_FALSE(note.noteId || note.alcoholUnits || note.text);
    const PersonalInfo info;
    EXPECT_FALSE(info.birthDate || info.isMale || info.height || info.weight || info.activityClass ||
                 info.maxHR || info.minHR || info.maxVO2 || info.notes || info.medication);

    // Names are matched exactly, case included: "TV" is known while "tv" and "Sleep Time" fall to
    // Other, as does an empty name.
    const std::pair<const char*, const char*> names[] = {{"Sleep time", "Sleep"},
                                                         {"Work time", "Work"},
                                                         {"TV", "Tv"},
                                                         {"Visiting/guests", "Guests"},
                                                         {"Gardening/DIY", "Diy"},
                                                         {"Stressful situation", "Stress"},
                                                         {"Physical activity", "Activity"},
                                                         {"Light exercise", "LightExercise"},
                                                         {"Hard exercise", "HardExercise"},
                                                         {"Shower/bath", "Shower"},
                                                         {"tv", "Other"},
                                                         {"Sleep Time", "Other"},
                                                         {"", "Other"}};
    for (const auto& [name, type] : names)
        EXPECT_EQ(JournalCollector::markerNameToType(name), type) << name;

    JournalMarker work;
    // Unlike the names above, the category test ignores case, so "WORK" counts as a period.
    work.type = "WORK";
    EXPECT_TRUE(isPeriodCategory(work));
    work.type = "Nap";
    EXPECT_FALSE(isPeriodCategory(work));
}

// Position matters: the ä that ends "Hyvä" becomes "_" while the one that begins "äiti" stays. The
// emoji takes two UTF-16 units in a QString but must give a single "_".
TEST(JournalRecords, TextPreparation) {
    EXPECT_EQ(prepareJournalText(""), "");
    EXPECT_EQ(prepareJournalText("Sauna"), "Sauna");
    EXPECT_EQ(prepareJournalText("Hyvä"), "Hyv_");
    EXPECT_EQ(prepareJournalText("äiti"), "äiti");
    EXPECT_EQ(prepareJournalText("5 €"), "5 _");
    EXPECT_EQ(prepareJournalText(QString::fromUtf8("ok 😀")), "ok _");
}

} // namespace

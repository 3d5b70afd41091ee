/*
 * Pins down how table bytes become rows and how texts are looked up in them. Most tests parse one
 * shared fixture into a handler of their own, so a language or refresher set in one test does not
 * reach the handler of another. The lookups are checked by explicit slot, by current language and
 * in the form that keeps the caller's text on a miss. The rest covers line ends, decoding, the
 * mapping between list index and slot, the caption callback and the check of the raw table bytes.
 */
#include "shell/texts/TLocalizationHandler.h"

#include "platform/core/DateTime.h"
#include "shell/texts/TextTableResource.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

constexpr int fi = TLocalizationHandler::finnishSlot;
constexpr int en = TLocalizationHandler::englishSlot;
constexpr int sv = TLocalizationHandler::swedishSlot;

// The length is taken from the terminating zero, so a test table cannot contain a zero byte.
TLocalizationHandler parse(const char* table) {
    return TLocalizationHandler(QByteArray(table));
}

// One line per parsing rule; the table has the shipped form (byte-order mark, CR LF, no final line end).
constexpr const char* fixture = "\xEF\xBB\xBF"
                                "Identifier;Finnish;English;Swedish;\r\n"
                                "dup;fi1;en1;sv1;\r\n"
                                "dup;fi2;en2;sv2;\r\n"
                                "three;fi3;en3\r\n"
                                "two;fi2only\r\n"
                                "single\r\n"
                                "emptyEnglish;fi;;sv;\r\n"
                                "quoted;\"Quoted text\";\"\";\"x\";\r\n"
                                "shortQuotes;a\";\"a;\"\"\"\r\n"
                                "oneSided;\"lead;trail\";ab\r\n"
                                "split;\"a;b\";en;sv\r\n"
                                "trailing;fi;en;sv;;;\r\n"
                                "trailingEmptySwedish;fi;en;;\r\n"
                                "extra;fi;en;sv;ignored;\r\n"
                                "spaces; fi ; en ; sv ;\r\n"
                                ";;;\r\n"
                                "last;fiL;enL;svL";

// The 17 rows are the header, 15 lines of cases and "last". Repeated identifiers and the line of
// bare separators keep rows of their own, so a row's index equals its line's index in the table.
TEST(TLocalizationHandler, ParsesEveryLineIntoOneRow) {
    const TLocalizationHandler handler = parse(fixture);
    // Stops the test here on a wrong count, because the lines below index into the rows.
    ASSERT_EQ(handler.rows().size(), 17u);
    // An exact match also proves that the byte-order mark was taken off the first identifier.
    EXPECT_EQ(handler.rows().front().identifier, "Identifier");
    EXPECT_EQ(handler.rows().back().identifier, "last");
    EXPECT_EQ(handler.rows()[15].identifier, "");
}

// A missing field and an empty one differ: "three;fi3;en3" has no Swedish field and yields the
// identifier, while "emptyEnglish;fi;;sv;" has an empty English one and yields an empty text.
// Trailing separators go before the split, so "trailingEmptySwedish;fi;en;;" is left with three
// fields and counts as missing its Swedish. A quote at either end of a field goes only when the
// field is longer than two characters: "lead with its one quote becomes lead, but "a stays as it
// is.
TEST(TLocalizationHandler, LookupBySlot) {
    const TLocalizationHandler handler = parse(fixture);
    struct Case {
        int slot;
        const char* identifier;
        const char* expected;
    } cases[] = {
        {en, "dup", "en1"}, // the first of two rows wins
        {fi, "dup", "fi1"},
        {sv, "dup", "sv1"},
        {en, "Identifier", "English"}, // the header is a row like any other
        {fi, "Identifier", "Finnish"},
        {sv, "Identifier", "Swedish"},
        {en, "three", "en3"},
        {sv, "three", "three"}, // fewer than 4 fields: Swedish is the identifier
        {fi, "two", "fi2only"},
        {en, "two", "two"}, // fewer than 3 fields: English is the identifier too
        {sv, "two", "two"},
        {fi, "single", ""}, // no Finnish field at all
        {en, "single", "single"},
        {sv, "single", "single"},
        {en, "emptyEnglish", ""}, // present but empty: not the identifier
        {sv, "emptyEnglish", "sv"},
        {fi, "quoted", "Quoted text"},
        {en, "quoted", "\"\""}, // two quotes are too short to strip
        {sv, "quoted", "x"},    // three characters: the middle one remains
        {fi, "shortQuotes", "a\""},
        {en, "shortQuotes", "\"a"},
        {sv, "shortQuotes", "\""},
        {fi, "oneSided", "lead"}, // quotes do not protect ";"; each half loses its one quote
        {en, "oneSided", "trail"},
        {sv, "oneSided", "ab"},
        {fi, "split", "\"a"},
        {en, "split", "b\""},
        {sv, "split", "en"},
        {sv, "trailing", "sv"}, // all trailing separators go
        {sv, "trailingEmptySwedish", "trailingEmptySwedish"},
        {sv, "extra", "sv"},
        {fi, "spaces", " fi "},
        {sv, "spaces", " sv "},
        {en, "last", "enL"},
        {2, "dup", ""}, // slots without a language
        {4, "dup", ""},
        {5, "dup", ""},
        {6, "dup", ""}, // slots out of range match nothing
        {7, "dup", ""},
        {-1, "dup", ""},
        {en, "", ""}, // the row of ";;;" has an empty identifier, which matches nothing
        {fi, "", ""},
        {en, "missing", ""},
        {en, "DUP", ""}, // case-sensitive
        {en, "du", ""},  // whole text
    };
    for (const auto& c : cases)
        EXPECT_EQ(handler.getTextInLanguage(c.slot, QString::fromUtf8(c.identifier)),
                  QString::fromUtf8(c.expected))
            << "slot " << c.slot << ", identifier \"" << c.identifier << "\"";
}

// A new handler starts in English, and getText then follows each setLanguage.
TEST(TLocalizationHandler, CurrentLanguageSelectsTheSlot) {
    TLocalizationHandler handler = parse(fixture);
    EXPECT_EQ(handler.getLanguage(), en);
    EXPECT_EQ(handler.getText("dup"), "en1");
    handler.setLanguage(sv);
    EXPECT_EQ(handler.getLanguage(), sv);
    EXPECT_EQ(handler.getText("dup"), "sv1");
    handler.setLanguage(fi);
    EXPECT_EQ(handler.getText("Identifier"), "Finnish");
    // A slot out of range is accepted without an exception; lookups then give an empty text and do
    // not fall back to English or to the identifier.
    for (int outOfRange : {-1, 6, 7}) {
        handler.setLanguage(outOfRange);
        EXPECT_EQ(handler.getText("dup"), "") << outOfRange;
        EXPECT_EQ(handler.getText("Identifier"), "") << outOfRange;
    }
}

// setLanguage also reaches beyond the handler: displayLocale() takes no handler, yet its language
// changes with the call. Code that switches the language therefore changes how dates are shown as
// well.
TEST(TLocalizationHandler, DatesAreShownInTheChosenLanguage) {
    TLocalizationHandler handler = parse(fixture);
    handler.setLanguage(fi);
    EXPECT_EQ(displayLocale().language(), QLocale::Finnish);
    handler.setLanguage(sv);
    EXPECT_EQ(displayLocale().language(), QLocale::Swedish);
    handler.setLanguage(en);
    // Qt's C locale reports its own language value although its names are English, so either one
    // is accepted.
    EXPECT_TRUE(displayLocale().language() == QLocale::English || displayLocale().language() == QLocale::C);
}

// Tells apart what getText reports alike as an empty text. An unknown or empty identifier and a
// slot out of range are misses and leave "kept" alone. An empty English text, or slot 2 without a
// language, is a hit and overwrites it with nothing.
TEST(TLocalizationHandler, LookupTextLeavesTheTextOnAMiss) {
    TLocalizationHandler handler = parse(fixture);
    struct Case {
        int slot;
        const char* identifier;
        const char* expected;
    } cases[] = {{en, "dup", "en1"}, {en, "missing", "kept"},  {en, "", "kept"},
                 {7, "dup", "kept"}, {en, "emptyEnglish", ""}, {2, "dup", ""}};
    for (const auto& c : cases) {
        handler.setLanguage(c.slot);
        // Set anew for each case, so that a leftover from the case before cannot pass for a kept
        // text.
        QString text = "kept";
        handler.lookupText(QString::fromUtf8(c.identifier), text);
        EXPECT_EQ(text, QString::fromUtf8(c.expected))
            << "slot " << c.slot << ", identifier " << c.identifier;
    }
}

// CR LF counts as one line end, while LF or CR alone ends a line too. A line end after the last
// line adds no row, but an empty line between two others gives a row with an empty identifier,
// which keeps the row count in step with the lines.
TEST(TLocalizationHandler, LineEndsAndEncoding) {
    struct Case {
        const char* name;
        const char* table;
        std::vector<QString> identifiers;
    } cases[] = {
        {"empty input", "", {}},
        {"byte-order mark only", "\xEF\xBB\xBF", {}},
        {"LF line ends", "a;1;2;3;\nb;4;5;6;", {"a", "b"}},
        {"CR line ends", "a;1;2;3;\rb;4;5;6;", {"a", "b"}},
        {"final line end",
         "\xEF\xBB\xBF"
         "a;1;2;3;\r\nb;4;5;6;\r\n",
         {"a", "b"}},
        {"empty line", "a;1\r\n\r\nb;2", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        const TLocalizationHandler handler = parse(c.table);
        std::vector<QString> identifiers;
        for (const auto& row : handler.rows())
            identifiers.push_back(row.identifier);
        // Comparing the whole list checks number, order and content of the rows at once.
        EXPECT_EQ(identifiers, c.identifiers) << c.name;
    }
}

TEST(TLocalizationHandler, DecodesUtf8WithOrWithoutByteOrderMark) {
    for (const char* table : {"\xEF\xBB\xBF"
                              "id;Käyttäjä;User;Användare",
                              "id;Käyttäjä;User;Användare"}) {
        const TLocalizationHandler handler = parse(table);
        EXPECT_EQ(handler.getTextInLanguage(fi, "id"), QString::fromUtf8("Käyttäjä"));
        EXPECT_EQ(handler.getTextInLanguage(sv, "id"), QString::fromUtf8("Användare"));
    }
    // The handler itself does not refuse bad UTF-8: the byte FF becomes one replacement character
    // and the other fields of the row stay readable. Refusing such a table is left to
    // requireTextTable().
    const TLocalizationHandler broken = parse("id;\xFF;en;sv");
    EXPECT_EQ(broken.getTextInLanguage(fi, "id"), QString(QChar::ReplacementCharacter));
    EXPECT_EQ(broken.getTextInLanguage(en, "id"), "en");
}

// List indexes run without gaps from 0 to 2, but the slots with a language are 0, 1 and 3. Index 2
// therefore maps to slot 3 and back. An unknown index gives -1, whereas a slot without a language
// gives index 0, so the result can always select an entry.
TEST(TLocalizationHandler, LanguageIndexAndSlotMapping) {
    struct Case {
        int from;
        int expected;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, -1}, Case{5, -1}, Case{-1, -1}})
        EXPECT_EQ(TLocalizationHandler::indexToLanguage(c.from), c.expected) << "index " << c.from;
    for (const Case& c :
         {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{3, 2}, Case{4, 0}, Case{-1, 0}, Case{7, 0}})
        EXPECT_EQ(TLocalizationHandler::languageToIndex(c.from), c.expected) << "slot " << c.from;
    // The round trip holds in this direction only: slot 2 goes to index 0 and from there to slot
    // 0.
    for (int index : {0, 1, 2})
        EXPECT_EQ(TLocalizationHandler::languageToIndex(TLocalizationHandler::indexToLanguage(index)), index);
}

// The handler holds a single refresher. Registering a second one replaces the first, so the first
// counter stays at 2 while the second goes to 1.
TEST(TLocalizationHandler, UpdateAllCaptionsRunsTheRegisteredRefresher) {
    TLocalizationHandler handler = parse(fixture);
    handler.updateAllCaptions(); // nothing registered: nothing happens

    int first = 0;
    int second = 0;
    handler.setCaptionRefresher([&first] { ++first; });
    handler.updateAllCaptions();
    handler.updateAllCaptions();
    EXPECT_EQ(first, 2);

    handler.setCaptionRefresher([&second] { ++second; });
    handler.updateAllCaptions();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
}

// Covers no bytes at all, a byte that UTF-8 does not allow and a sequence that ends too early.
TEST(TextTableResource, RefusesAMissingOrUnreadableTable) {
    EXPECT_THROW(requireTextTable({}), std::runtime_error);
    EXPECT_THROW(requireTextTable("a;\xFF;b"), std::runtime_error);
    EXPECT_THROW(requireTextTable("a;\xC3"), std::runtime_error); // cut inside a character
    // A good table comes back byte for byte, with its byte-order mark still in front for the
    // handler to take off.
    EXPECT_EQ(requireTextTable("\xEF\xBB\xBF"
                               "a;\xC3\xA4"),
              QByteArray("\xEF\xBB\xBF"
                         "a;\xC3\xA4"));
}

} // namespace

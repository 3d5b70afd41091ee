/*
 * Pins down how the text helpers of TCommon treat ordinary, boundary and malformed input. Most of
 * the tests walk a table of inputs and expected results and stream the input into the failure
 * message, so a failing row can be told apart. The expectations include results a caller might not
 * foresee, such as an empty file name being valid or a short maximum leaving a text at full
 * length.
 */
#include "platform/core/UrlCheck.h"
#include "shell/common/TCommon.h"
#include "testsupport/LocaleScope.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(TCommonText, NumberChecks) {
    struct Case {
        const char* text;
        bool integer;
    } integers[] = {{"-12", true}, {"007", true}, {"", false}, {"-", false}, {"1-2", false}, {" 1", false}};
    for (const auto& c : integers)
        EXPECT_EQ(TCommon::isInteger(c.text), c.integer) << c.text;
    EXPECT_TRUE(TCommon::isDigit(u'0'));
    EXPECT_FALSE(TCommon::isDigit(u'a'));

    // Set before the decimal cases because they expect the Finnish comma as separator; the integer
    // cases above do not depend on it.
    testsupport::LocaleScope finnish("fi_FI");
    struct DecimalCase {
        const char* text;
        // Both sides of the separator must be integers by the rule tested above: "1,-5" passes
        // because "-5" is one, while "1," and ",5" each have an empty side.
        bool decimal;
    } decimals[] = {{"1,5", true}, {"1.5", true}, {"-1,5", true},  {"1,-5", true},
                    {"1,", false}, {",5", false}, {"1,5,6", false}};
    for (const auto& c : decimals)
        EXPECT_EQ(TCommon::isDecimal(c.text), c.decimal) << c.text;
    // The position counts from one: in "12,5" the comma has index 2 and the result is 3.
    EXPECT_EQ(TCommon::findDecimalSeparator("12,5"), 3);
    EXPECT_EQ(TCommon::replaceDecimalSeparator("1.5", u','), "1,5");
    // A whole number gains the separator and a zero, a decimal keeps the separator it came with,
    // and a text that is no number gives an empty result.
    EXPECT_EQ(TCommon::toDecimalText("12"), "12,0");
    EXPECT_EQ(TCommon::toDecimalText("1.5"), "1.5");
    EXPECT_EQ(TCommon::toDecimalText("abc"), "");
}

TEST(TCommonText, FileNameCharacters) {
    for (QChar c : QString("\"*/:<>?\\|"))
        EXPECT_FALSE(TCommon::isValidFileNameChar(c)) << char(c.unicode());
    for (char16_t c : {u'\0', u'\x01', u'\t', u'\x1f'})
        EXPECT_FALSE(TCommon::isValidFileNameChar(QChar(c))) << int(c);
    // The refused control characters end at 0x1f, so 0x7f is accepted.
    for (char16_t c : {u' ', u'a', u'.', u'-', u'ä', u'\x7f'})
        EXPECT_TRUE(TCommon::isValidFileNameChar(QChar(c))) << int(c);
    // An empty name holds no forbidden character and therefore passes; callers that need a name
    // must test for emptiness themselves.
    EXPECT_TRUE(TCommon::isValidFileName(""));
    EXPECT_TRUE(TCommon::isValidFileName("Matti Meikäläinen"));
    EXPECT_FALSE(TCommon::isValidFileName("a:b"));
}

TEST(TCommonText, EmailAddresses) {
    // The last part of the domain takes two to six letters: "abcdef" passes, "c" and "abcdefg" do
    // not. The row ending in a line feed requires the whole text to match, not just the text
    // before a final line break.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"first.last@example.com", true},
        {"a+b%c_d-e@sub-domain.example.co", true},
        {"x@a.b.c.example.museum", true},
        {"x@example.abcdef", true},
        {"x@example.c", false},
        {"x@example.abcdefg", false},
        {"äiti@example.com", false},
        {"x@exämple.com", false},
        {"@example.com", false},
        {"x@.com", false},
        {"x@-a.com", false},
        {"x@a-.com", false},
        {"x y@example.com", false},
        {"x@example.com\n", false},
        {"x@example", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCommon::isValidEmail(QString::fromUtf8(c.text)), c.valid) << c.text;
    // A long text that the pattern cannot match is refused without trouble.
    EXPECT_FALSE(TCommon::isValidEmail("x@" + QString(20000, u'a') + "!"));
    EXPECT_FALSE(TCommon::isValidEmail(QString(5000, u'a') + "@" + QString(5000, u'b')));
}

TEST(TCommonText, Shortening) {
    const QString of32 = QString(32, u'x');
    EXPECT_EQ(TCommon::shortenText(of32, 32), of32);
    const QString of40 = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    // Half of 32 is 16: 14 characters from the start, three dots and 15 from the end make 32.
    EXPECT_EQ(TCommon::shortenText(of40, 32), "abcdefghijklmn...z0123456789ABCD");
    EXPECT_EQ(TCommon::shortenText(of40, 32).size(), 32);
    EXPECT_EQ(TCommon::shortenText(of40, 33).size(), 32) << "an odd maximum gives one less";
    // Below 6 the text comes back whole, so the result can be longer than the maximum.
    for (int max : {-1, 0, 5})
        EXPECT_EQ(TCommon::shortenText(of40, max), of40) << max;
    EXPECT_EQ(TCommon::shortenText(of40, 6), "a...CD");
    // A character of two UTF-16 units is kept whole or left out, never cut.
    QString emoji = "a";
    // The leading "a" puts every pair at an odd index, so in these 41 units plain cuts after 14
    // units and before the last 15 would both split a pair.
    for (int i = 0; i < 20; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString shortened = TCommon::shortenText(emoji, 32);
    EXPECT_TRUE(QStringView(shortened).isValidUtf16()) << qPrintable(shortened);
    EXPECT_LE(shortened.size(), 32);
}

TEST(TCommonText, RandomLetters) {
    const QString text = TCommon::randomString(8);
    ASSERT_EQ(text.size(), 8);
    for (QChar c : text)
        EXPECT_TRUE(c >= u'a' && c <= u'z') << qPrintable(text);
    EXPECT_EQ(TCommon::randomString(0), "");
    EXPECT_EQ(TCommon::randomString(-1), "");
    EXPECT_NE(TCommon::randomString(16), TCommon::randomString(16));
}

TEST(TCommonText, Splitting) {
    // One separator at the start and one at the end are dropped, but empty pieces between
    // separators stay, so ";;" yields a single empty piece. Each character of the separators
    // counts on its own.
    struct Case {
        const char* text;
        const char* separators;
        QStringList pieces;
    } cases[] = {
        {"", ";", {}},
        {";", ";", {}},
        {"a;b", ";", {"a", "b"}},
        {";a;b;", ";", {"a", "b"}},
        {"a;;b", ";", {"a", "", "b"}},
        {"ab", ";", {"ab"}},
        {";;", ";", {""}},
        {"1;2,3 4", ";, ", {"1", "2", "3", "4"}},
    };
    for (const auto& c : cases) {
        // The entry already in the list shows that splitText appends and does not clear.
        QStringList pieces{"kept"};
        TCommon::splitText(c.text, c.separators, pieces);
        EXPECT_EQ(pieces, QStringList{"kept"} + c.pieces) << c.text;
    }
    EXPECT_TRUE(TCommon::containsChar(";,", u','));
    EXPECT_FALSE(TCommon::containsChar(";,", u'.'));
    EXPECT_FALSE(TCommon::containsChar("", u'.'));
}

TEST(TCommonText, HostOfAnAddress) {
    // The host runs from after "//" to the next "/", with any port kept; without that closing
    // slash the result is empty.
    struct Case {
        const char* url;
        const char* host;
    } cases[] = {
        {"https://service.havelmoor.example/Tollmere", "service.havelmoor.example"},
        {"http://127.0.0.1:8080/x/y", "127.0.0.1:8080"},
        {"https://service.havelmoor.example", ""},
        {"ab/c", "b"},
        {"", ""},
        {"//", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCommon::getHostFromUrl(c.url), c.host) << c.url;
}

TEST(TCommonText, NameVersionAndServiceAddress) {
    EXPECT_EQ(TCommon::getApplicationName(), "Havelmoor Zeredira");
    EXPECT_EQ(TCommon::getVersionInfo("FileVersion"), "3.1.2.0");
    EXPECT_EQ(TCommon::getVersionInfo("NoSuchKey"), "");
    // Only the form, scheme and path are fixed here; the host may change without breaking the
    // test.
    const QString endpoint = TCommon::getDefaultServiceEndpoint();
    EXPECT_TRUE(urlcheck::isValidUrl(endpoint));
    EXPECT_EQ(QUrl(endpoint).scheme(), "https");
    EXPECT_EQ(QUrl(endpoint).path(), "/Tollmere");
}

} // namespace

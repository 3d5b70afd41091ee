/*
 * Checks how numbers are recognised, written and read back under fixed locales. The decimal mark
 * comes from the program-wide default locale, so a test that depends on it sets up a LocaleScope
 * before its first call. The last test writes a number under one locale and reads it under
 * another.
 */
#include "shell/common/NumberText.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace numbertext;

namespace {

// Sets the program's default locale for one test and restores it afterwards.
class LocaleScope {
public:
    // The old default is saved before the body replaces it; saving it later would make the
    // destructor restore the wrong locale.
    explicit LocaleScope(const char* name) : saved_(QLocale()) { QLocale::setDefault(QLocale(name)); }
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

TEST(NumberText, IntegerRules) {
    struct Case {
        const char* text;
        bool integer;
    } cases[] = {{"-12", true}, {"007", true},  {"0", true},   {"", false},
                 {"-", false},  {"1-2", false}, {" 1", false}, {"1.5", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isInteger(QString::fromUtf8(c.text)), c.integer) << c.text;
}

TEST(NumberText, DecimalRulesUnderCommaLocale) {
    LocaleScope finnish("fi_FI");
    ASSERT_EQ(localeDecimalMark(), QChar(u','));
    struct Case {
        const char* text;
        bool decimal;
    } cases[] = {{"1,5", true}, {"1.5", true},    {"-1,5", true}, {"1,-5", true}, {"1,", false},
                 {",5", false}, {"1,5,6", false}, {"12", true},   {"abc", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isDecimal(QString::fromUtf8(c.text)), c.decimal) << c.text;
}

TEST(NumberText, DecimalSeparatorSearchOrder) {
    LocaleScope english("en_US");
    // Positions count from 1, so that 0 can mean "none": the point in "1,5.2" has index 3 and
    // gives 4.
    EXPECT_EQ(findDecimalSeparator("1,5.2"), 4); // the locale's "." wins over an earlier ","
    EXPECT_EQ(findDecimalSeparator("1,5"), 2);
    EXPECT_EQ(findDecimalSeparator("15"), 0);
    EXPECT_EQ(replaceDecimalSeparator("1,5", u'.'), "1.5");
    EXPECT_EQ(replaceDecimalSeparator("15", u'.'), "15");
}

TEST(NumberText, ToDecimalText) {
    LocaleScope finnish("fi_FI");
    EXPECT_EQ(toDecimalText("12"), "12,0");
    EXPECT_EQ(toDecimalText("1.5"), "1.5");
    EXPECT_EQ(toDecimalText("letters"), "");
}

TEST(NumberText, FloatTextFollowsTheLocaleAndReadsBackElsewhere) {
    QString stored;
    {
        LocaleScope finnish("fi_FI");
        stored = floatToText(0.5);
        EXPECT_EQ(stored, "0,5");
        EXPECT_EQ(floatToText(12345678.25), "12345678,25"); // no group separators
        EXPECT_EQ(floatToText(-0.5), "-0,5");               // ASCII minus, not U+2212
        EXPECT_EQ(floatToText(1e-7), "0,0000001");          // no exponent
        bool exact = false;
        // 5/1440 has no exact short decimal form, so equality holds only if the text carries
        // enough digits to rebuild the same double.
        EXPECT_EQ(textToFloat(floatToText(5.0 / 1440), &exact), 5.0 / 1440);
        EXPECT_TRUE(exact);
    }
    LocaleScope english("en_US");
    bool ok = false;
    // The stored "0,5" first becomes "0.5" with the English mark, and toDecimalText then leaves it
    // alone.
    const double back = textToFloat(toDecimalText(replaceDecimalSeparator(stored, localeDecimalMark())), &ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(back, 0.5);
    // ok is still true from the call before, so the failed reading has to clear it.
    textToFloat("zero", &ok);
    EXPECT_FALSE(ok);
}

} // namespace

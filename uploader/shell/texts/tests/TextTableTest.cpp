// The table the program ships: its format, its texts, and that it covers every identifier the
// program's sources use.

#include "shell/texts/TLocalizationHandler.h"
#include "shell/texts/TextTableResource.h"
#include "testsupport/CannotRunHere.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

constexpr int fi = TLocalizationHandler::finnishSlot;
constexpr int en = TLocalizationHandler::englishSlot;
constexpr int sv = TLocalizationHandler::swedishSlot;

// Lists the %s and %d marks of a text in their order of appearance, so "%s: %d" gives %s, %d.
// Comparing two such lists finds a missing mark as well as a swapped one.
QStringList placeholders(const QString& text) {
    static const QRegularExpression placeholder("%[sd]");
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    return found;
}

// The handler is one object for the whole process. This test relies on nothing having changed its
// language earlier, so a test that calls setLanguage on it must put English back.
TEST(TextTable, GlobalHandlerStartsInEnglishWithTheEmbeddedTable) {
    TLocalizationHandler& handler = localizationHandler();
    EXPECT_EQ(&handler, &localizationHandler());
    EXPECT_EQ(handler.getLanguage(), en);
    EXPECT_EQ(handler.getText("Identifier"), "English");
    EXPECT_EQ(handler.getText("gen_button_cancel"), "Cancel");
    EXPECT_EQ(handler.getText("not_in_the_table"), "");
}

TEST(TextTable, ShippedFormat) {
    const std::string_view bytes = embeddedTextTable();
    // An assertion that ends the test, because the code below cuts off the three bytes of the
    // byte-order mark without looking again.
    ASSERT_TRUE(bytes.starts_with("\xEF\xBB\xBF"
                                  "Identifier;Finnish;English;Swedish;\r\n"));
    EXPECT_FALSE(bytes.ends_with("\n"));
    EXPECT_FALSE(bytes.ends_with("\r"));
    EXPECT_NO_THROW(requireTextTable(bytes));

    const QString text = QString::fromUtf8(bytes.substr(3));
    const QStringList lines = text.split("\r\n");
    for (const QString& line : lines) {
        // After the split at CR LF, a CR or LF still inside a line must be standing alone. The
        // parser would take it for a line end and make an extra row.
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r'))
            << "bare line end in " << line.toStdString();
        // Quotes give no protection to a separator and are stripped at the ends of longer fields,
        // so the shipped table does without them.
        EXPECT_FALSE(line.contains(u'"')) << line.toStdString();
        // Four separators are three between the four fields and one that closes the line. A fifth
        // would mean that a text contains ";" and is cut there.
        EXPECT_EQ(line.count(u';'), 4) << "not identifier;Finnish;English;Swedish; " << line.toStdString();
    }
    // With no line end after the last line, the split leaves no empty piece at the end, and both
    // counts agree.
    EXPECT_EQ(localizationHandler().rows().size(), static_cast<std::size_t>(lines.size()));
}

TEST(TextTable, EveryRowHasItsThreeTexts) {
    const auto& rows = localizationHandler().rows();
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows[0].identifier, "Identifier");
    EXPECT_EQ(rows[0].texts[fi], "Finnish");
    EXPECT_EQ(rows[0].texts[en], "English");
    EXPECT_EQ(rows[0].texts[sv], "Swedish");

    // Starts after the header row, which was compared field by field above.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const std::string id = row.identifier.toStdString();
        EXPECT_FALSE(row.identifier.isEmpty()) << "row " << i;
        EXPECT_FALSE(row.texts[fi].isEmpty()) << id;
        EXPECT_FALSE(row.texts[en].isEmpty()) << id;
        EXPECT_FALSE(row.texts[sv].isEmpty()) << id;
        // English is the reference for both translations. The marks must agree in kind and order,
        // since the same arguments are filled in whatever the language.
        EXPECT_EQ(placeholders(row.texts[fi]), placeholders(row.texts[en])) << id;
        EXPECT_EQ(placeholders(row.texts[sv]), placeholders(row.texts[en])) << id;
    }
}

// Lookup takes the first row of an identifier, so a second row with other texts would never be
// shown. The one accepted pair must therefore carry the same texts.
TEST(TextTable, OnlyTheKnownIdentifierStandsTwice) {
    // The pointers lead into the global handler's rows and hold as long as those rows are not
    // changed.
    std::map<QString, std::vector<const TLocalizationHandler::textIdentifierStruct*>> byIdentifier;
    for (const auto& row : localizationHandler().rows())
        byIdentifier[row.identifier].push_back(&row);
    for (const auto& [identifier, rows] : byIdentifier) {
        if (identifier == "form_select_assessment1") {
            // Has to stop on another count, as the next line reads both entries.
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[0]->texts, rows[1]->texts);
        } else {
            EXPECT_EQ(rows.size(), 1u) << identifier.toStdString();
        }
    }
}

// Spot checks against columns that have changed places: each language is named in itself, and the
// application's name is the same in all three.
TEST(TextTable, FixedTexts) {
    const TLocalizationHandler& handler = localizationHandler();
    for (int slot : {fi, en, sv})
        EXPECT_EQ(handler.getTextInLanguage(slot, "gen_application_name"), "Havelmoor Zeredira") << slot;
    EXPECT_EQ(handler.getTextInLanguage(fi, "gen_language_finnish"), "Suomi");
    EXPECT_EQ(handler.getTextInLanguage(en, "gen_language_english"), "English");
    EXPECT_EQ(handler.getTextInLanguage(sv, "gen_language_swedish"), "Svenska");
    EXPECT_EQ(handler.getTextInLanguage(en, "form_main_message_no_logs"),
              "%s does not contain any measurements.");
}

// Identifier literals in the program's sources. Tests are left out: they may name unknown
// identifiers on purpose. A literal ending in "_" is a prefix, not an identifier.
std::map<QString, QString> identifiersUsedInSources(const QString& sourceDir) {
    // The closing quote must follow a letter or digit, so "gen_button_cancel" is taken and the
    // prefix "gen_button_" is not.
    static const QRegularExpression literal(
        QStringLiteral("\"((?:gen|form|assessment_status|task_status)_[A-Za-z0-9_]*[A-Za-z0-9])\""));
    std::map<QString, QString> used;
    for (const char* top : {"uploader", "platform", "Plugin"}) {
        QDirIterator it(sourceDir + "/" + top, {"*.h", "*.hpp", "*.cpp", "*.cc", "*.c"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains("/tests/"))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString content = QString::fromUtf8(file.readAll());
            // emplace keeps the first file seen for an identifier, so a failure names one place of
            // use, not all of them.
            for (auto match = literal.globalMatch(content); match.hasNext();)
                used.emplace(match.next().captured(1), path);
        }
    }
    return used;
}

TEST(TextTable, CoversEveryIdentifierUsedInTheSources) {
    const char* sourceDir = std::getenv("ZEREDIRA_SOURCE_DIR");
    if (!sourceDir)
        CANNOT_RUN_HERE("ZEREDIRA_SOURCE_DIR is not set (CTest sets it)");
    // With a wrong directory the search would find no identifiers and the test would pass without
    // checking anything; a file known to exist rules that out.
    ASSERT_TRUE(
        QFile::exists(QString::fromUtf8(sourceDir) + "/uploader/shell/texts/TLocalizationHandler.cpp"));

    std::set<QString> inTable;
    for (const auto& row : localizationHandler().rows())
        inTable.insert(row.identifier);
    // Checked in one direction only: a row that no source uses is not reported.
    for (const auto& [identifier, path] : identifiersUsedInSources(QString::fromUtf8(sourceDir)))
        EXPECT_TRUE(inTable.count(identifier))
            << identifier.toStdString() << " (used in " << path.toStdString() << ") is not in the text table";
}

} // namespace

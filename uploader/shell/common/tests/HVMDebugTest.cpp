/*
 * Checks the debug log by writing to a file in a temporary folder and reading it back. A log
 * starts disabled, so tests that expect lines call setEnabled(true) first. Closing trace lines
 * come from destructors, so that test reads the file only after the inner block ends.
 */
#include "shell/common/HVMDebug.h"

#include "testsupport/EnvScope.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(HVMDebug, DisabledWritesNothing) {
    QTemporaryDir dir;
    const HVMDebug debug(dir.filePath("HVMDebug.log"));
    EXPECT_FALSE(debug.isEnabled());
    for (int i = 0; i < 100; ++i)
        debug.write("Entering TFormMain::FormShow");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("HVMDebug.log")));
}

TEST(HVMDebug, EnabledAppendsTimeStampedLinesInOrder) {
    QTemporaryDir dir;
    HVMDebug debug(dir.filePath("HVMDebug.log"));
    debug.setEnabled(true);
    debug.write("Entering TFormMain::FormShow");
    debug.write("Leaving TFormMain::FormShow, 2 --- no device");
    QFile log(dir.filePath("HVMDebug.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
    // Two lines that each end in a newline split into three pieces, the last one empty; a missing
    // final newline would give two.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], "");
    // The stamp has a fixed width, with the day padded by a blank: "Mon Jun  1 12:00:00 2020" is
    // 24 characters, hence the first separator at index 24 below.
    const QRegularExpression stamp(R"(^[A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \d{4} --- )");
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(stamp.match(lines[i]).hasMatch()) << qPrintable(lines[i]);
    EXPECT_TRUE(lines[0].endsWith(" --- Entering TFormMain::FormShow"));
    EXPECT_TRUE(lines[1].endsWith(" --- Leaving TFormMain::FormShow, 2 --- no device"));
    EXPECT_EQ(lines[0].indexOf(" --- "), 24);
}

TEST(HVMDebug, TraceWritesEntryThenExitAroundItsScope) {
    QTemporaryDir dir;
    HVMDebug debug(dir.filePath("HVMDebug.log"));
    debug.setEnabled(true);
    {
        // Locals are destroyed in reverse order, so the inner trace must write its leaving line
        // before the outer one.
        const HVMTrace outer(debug, "TFormUserSelection", "FormShow");
        const HVMTrace inner(debug, "TFormUserSelection", "ButtonSearchClick");
    }
    QFile log(dir.filePath("HVMDebug.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList texts;
    for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts))
        texts << line.mid(line.indexOf(" --- ") + 5);
    EXPECT_EQ(texts, (QStringList{"Entering TFormUserSelection::FormShow",
                                  "Entering TFormUserSelection::ButtonSearchClick",
                                  "Leaving TFormUserSelection::ButtonSearchClick",
                                  "Leaving TFormUserSelection::FormShow"}));
}

TEST(HVMDebug, AnUnwritableLogIsPassedOver) {
    QTemporaryDir dir;
    // The parent folder does not exist, so the file cannot be opened; write must still return
    // normally and must not create the folder.
    HVMDebug debug(dir.filePath("missing/HVMDebug.log"));
    debug.setEnabled(true);
    debug.write("Entering X::y");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

TEST(HVMDebug, TheLogLivesInTheStateRoot) {
    testsupport::EnvScope state("ZEREDIRA_HOME", "/srv/zeredira-state");
    EXPECT_EQ(HVMDebug().logPath(), "/srv/zeredira-state/HVMDebug.log");
    EXPECT_FALSE(HVMDebug().isEnabled());
}

} // namespace

/*
 * Runs one merge decision on a freshly created options database, checking that limit and merge
 * choice are read from it and a remembered answer is written back.
 */
#include "recorders/DBApiMergeOptions.h"

#include "MergeTestLogs.h"
#include "shell/options/DBApi.h"
#include "shell/options/OptionsDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace merge_test;

TEST(DBApiMergeOptionsTest, OptionsComeFromTheOptionsDatabase) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Data/havelmoor.ib"));
    createOptionsDatabase(path);
    DBApi db;
    db.open(path);
    DBApiMergeOptions options(db);

    EXPECT_EQ(options.mergeTimeLimit().toMilliseconds(), 300000);
    EXPECT_EQ(options.useMergeTool(), MergeOptions::ask);

    // The limit is stored in days, so 1/1440 is one minute, or 60000 ms. The existing options
    // object must see the change without being rebuilt.
    db.setFloat(QStringLiteral("MergeToolTimeLimit"), 1.0 / 1440.0);
    EXPECT_EQ(options.mergeTimeLimit().toMilliseconds(), 60000);
    // With a one-minute limit the 30 s pause still merges; the remembered No is stored as 2.
    const auto results = mergeAsDecided(mergeableLogs(), options, [](TDateTime) {
        return MergeAnswer{false, true};
    });
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(db.getInt(QStringLiteral("UseMergeTool"), -1), 2);
    db.close();
}

} // namespace

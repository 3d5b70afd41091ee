/*
 * Makes decoy files for tests about leftover part files, and works out which names a folder gained
 * between two listings.
 */
#include "testsupport/AbandonedParts.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace testsupport {

void writeFilesNamedLikeParts(const QString& folder) {
    const QString names[] = {
        QStringLiteral("readings.part-2024ab"),
        QStringLiteral("notes.part-abcdef"),
        QStringLiteral("report.pdf.part-000001"),
        QStringLiteral("rows.csv.zip.part-Q7x2Lm"),
        QStringLiteral("notes.zeredira-part-0123456789abcdef"),
        QStringLiteral("rows.csv.zeredira-part-"),
    };
    for (const QString& name : names) {
        QFile file(folder + u'/' + name);
        // A failed assertion leaves only this function; the caller goes on with the files written
        // so far.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write("the user's own");
    }
}

std::vector<std::string> namesAdded(const std::vector<std::string>& before,
                                    const std::vector<std::string>& after) {
    // set_difference relies on both lists having the same sort order. Before {a, c} and after {a,
    // b, c} give {b}.
    std::vector<std::string> names;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(names));
    return names;
}

} // namespace testsupport

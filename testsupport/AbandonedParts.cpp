#include "testsupport/AbandonedParts.h"

#include "files/AtomicFileWriter.h"

#include <QFile>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

void killWhileWriting(const QString& path) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        AtomicFileWriter file(path);
        file.write(std::string(4 << 20, ';'));
        const char written = 1;
        if (file.isOpen() && ::write(ready[1], &written, 1) == 1)
            ::pause();
        ::_exit(1);
    }
    ::close(ready[1]);
    char written = 0;
    EXPECT_EQ(::read(ready[0], &written, 1), 1) << "the writer could not open " << path.toStdString();
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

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
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write("the user's own");
    }
}

std::vector<std::string> namesAdded(const std::vector<std::string>& before,
                                    const std::vector<std::string>& after) {
    std::vector<std::string> names;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(names));
    return names;
}

} // namespace testsupport

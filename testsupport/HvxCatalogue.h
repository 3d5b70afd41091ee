#pragma once

#include "files/Zipper.h"
#include "testsupport/ZipFixture.h"

#include <QString>
#include <string>
#include <vector>

// The HVX files of the tests, each with what reading it must give: the final status, the error
// kind (with a value refused at its line, the text and the line), and one line per notification ("person
// <name>[ notes=<notes>]", "measurement rr=<sum> acc=<8-bit>/<16-bit> markers=<n> notes=<n> periods=<n>",
// "end").
namespace testsupport {

struct HvxFixture {
    std::string name;
    std::vector<ZipEntryPlan> entries;
    QByteArray rawArchive;    // written as the archive instead of entries when not empty
    QByteArray flipInArchive; // a byte of the archive to damage
    bool forceLatin1 = false;
    UnzipLimits limits;
    int status = 2;
    int errorKind = 0;
    std::vector<std::string> notifications;
    ArchiveRefusal refusal = ArchiveRefusal::None;
    // A value refused at its line: the identifier of the text that tells the user, and the line.
    std::string errorTextId = {};
    std::uint64_t errorLine = 0;
};

// Fixtures that read files name them below folder.
std::vector<HvxFixture> hvxCatalogue(const QString& folder);

bool writeHvxFixture(const HvxFixture& fixture, const QString& archivePath);

} // namespace testsupport

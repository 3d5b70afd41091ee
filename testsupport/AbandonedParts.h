#pragma once

#include <QString>
#include <string>
#include <vector>

namespace testsupport {

// Kills a child process in the middle of writing path, as a hard stop would, and leaves what the
// child had on disk: the part of path, which no writer holds any more.
void killWhileWriting(const QString& path);

// Writes users' own files into folder whose names only look like parts: parts of other programs
// and of an older naming, and names with this program's mark but without its check digits.
void writeFilesNamedLikeParts(const QString& folder);

// The names in after that are not in before, both sorted as listTree() gives them.
std::vector<std::string> namesAdded(const std::vector<std::string>& before,
                                    const std::vector<std::string>& after);

} // namespace testsupport

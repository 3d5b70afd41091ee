#pragma once

#include <QString>
#include <cstdint>

// Whose a person's folder is. The folder holds a small record of its owner, written when the
// folder is first asked for and never replaced: the person's number and name. A person is known
// by number; the single-recorder flow's own account (number 0) by its name alone.
namespace folderowner {

// True when the folder is this person's: its record names them, or it had none (a folder made
// before records were kept, or a new one) and now names them. A folder that cannot be made is
// the person's too: nothing can be written there, so the caller's own write fails.
bool claim(const QString& folder, const QString& name, std::int64_t personId);

} // namespace folderowner

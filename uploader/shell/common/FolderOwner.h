#pragma once

#include <QString>
#include <cstdint>

// Whose a person's folder is. The folder holds a small record of its owner, written when the
// folder is first asked for and never replaced: the person's number and name. A person is known
// by number; the single-recorder flow's own account (number 0) by its name alone.
namespace folderowner {

// True when the folder is this person's: its record names them, or it had none and now names
// them. A folder made by this call goes to whoever asks first. A folder found without a record
// (made before records were kept) goes only to the person whose name is exactly the folder's name
// as the file system lists it: others whose names trim or cut to it cannot be told from its
// owner. A folder listed under another spelling ("Aho" asked for as "aho" where names compare
// without case) is another person's; a folder that cannot be made is no one's.
bool claim(const QString& folder, const QString& name, std::int64_t personId);

} // namespace folderowner

#pragma once

// Removes the parts of archives and files that a hard stop left half-written in the users'
// folders of the program's files folder (each user's folder and the folders in it), so that none
// stays for good. Parts still being written stay.
void removeAbandonedBackupParts();

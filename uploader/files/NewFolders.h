#pragma once

#include <QString>

// Makes the folder and each missing folder above it, the name of every new one flushed to the
// disk in the folder that holds it (through the part files' steps), so that files moved into it
// are found after a power cut. False when a folder cannot be made or its name not flushed.
bool makeFoldersOnDisk(const QString& folder);

#pragma once

#include <QString>

// Writes one line of the script's report to standard error: "ui-script: <what> <text>".
void reportLine(const char* what, const QString& text);
// Writes one line to standard error as it is.
void reportRawLine(const QString& line);

#pragma once

#include <QString>
#include <cstddef>
#include <string>

// Texts stored on recorders (names, time zones, serials) are 8-bit: Latin-1, with '?' for
// characters outside it.

// The first maxChars characters of text as recorder bytes.
std::string toRecorderText(const QString& text, int maxChars);

// The bytes up to the first NUL, reading at most maxBytes.
QString fromRecorderText(const char* bytes, std::size_t maxBytes);

// Whether every character of text can be stored on a recorder as it is: Latin-1 and no control
// characters.
bool isRecorderText(const QString& text);

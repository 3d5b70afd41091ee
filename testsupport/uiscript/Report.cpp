/*
 * Writes lines to standard error as UTF-8, flushing each so it is out before a forced end.
 */
#include "testsupport/uiscript/Report.h"

#include <cstdio>

void reportLine(const char* what, const QString& text) {
    std::fprintf(stderr, "ui-script: %s %s\n", what, text.toUtf8().constData());
    std::fflush(stderr);
}

void reportRawLine(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

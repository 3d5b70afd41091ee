#pragma once

#include <QString>

namespace urlcheck {

// A well-formed http or https address with a host (strict parsing; no blanks or stray characters).
bool isValidUrl(const QString& text);

} // namespace urlcheck

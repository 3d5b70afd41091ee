#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

// The 8-bit code page of measurement text files (Windows-1252). Every byte decodes; characters
// the code page lacks encode as "?".
namespace cp1252 {

QString decode(std::string_view bytes);
std::string encode(QStringView text);

} // namespace cp1252

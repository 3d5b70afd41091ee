#pragma once

#include <QByteArray>
#include <string_view>

// The text table as embedded into the program at build time (the source is generated from
// resources/textids.txt).
std::string_view embeddedTextTable();

// The bytes of a table the program cannot run without; throws std::runtime_error naming the problem
// when they are empty or not valid UTF-8.
QByteArray requireTextTable(std::string_view bytes);

#pragma once

#include "shell/options/SqlConnection.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// The engines an options database can live in: the Linux store and the Windows store.
enum class OptionsEngine { Firebird, Sqlite };

// The engines built on this system, which the tables of cases run over: both on Linux (SQLite
// beside Firebird for the tests), SQLite alone on Windows (OptionsEnginesLinux.cpp,
// OptionsEnginesWindows.cpp).
const std::vector<OptionsEngine>& optionsEngines();

std::unique_ptr<sqldb::Connection> newConnection(OptionsEngine engine);

// For the names of parameterised tests.
std::string engineName(OptionsEngine engine);

inline void PrintTo(OptionsEngine engine, std::ostream* out) {
    *out << engineName(engine);
}

} // namespace testsupport

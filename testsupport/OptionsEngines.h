#pragma once

#include "shell/options/SqlConnection.h"

#include <memory>
#include <ostream>
#include <string>

namespace testsupport {

// The engines an options database can live in: the Linux store and the Windows store, both built
// and tested here.
enum class OptionsEngine { Firebird, Sqlite };

inline constexpr OptionsEngine optionsEngines[] = {OptionsEngine::Firebird, OptionsEngine::Sqlite};

std::unique_ptr<sqldb::Connection> newConnection(OptionsEngine engine);

// For the names of parameterised tests.
std::string engineName(OptionsEngine engine);

inline void PrintTo(OptionsEngine engine, std::ostream* out) {
    *out << engineName(engine);
}

} // namespace testsupport

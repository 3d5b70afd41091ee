/*
 * Lists both engines for the test tables and makes a new connection object of the requested kind,
 * which the caller owns.
 */
#include "shell/options/FirebirdConnection.h"
#include "shell/options/SqliteConnection.h"
#include "testsupport/OptionsEngines.h"

namespace testsupport {

const std::vector<OptionsEngine>& optionsEngines() {
    static const std::vector<OptionsEngine> engines{OptionsEngine::Firebird, OptionsEngine::Sqlite};
    return engines;
}

std::unique_ptr<sqldb::Connection> newConnection(OptionsEngine engine) {
    switch (engine) {
    case OptionsEngine::Firebird:
        return std::make_unique<firebird::Connection>();
    case OptionsEngine::Sqlite:
        return std::make_unique<sqlite::Connection>();
    }
    // Reached only by a value outside the enumeration.
    return nullptr;
}

} // namespace testsupport

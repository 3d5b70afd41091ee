/*
 * Lists SQLite alone and makes only its connections. A request for any other engine throws
 * std::logic_error instead of returning a null connection.
 */
#include "shell/options/SqliteConnection.h"
#include "testsupport/OptionsEngines.h"

#include <stdexcept>

namespace testsupport {

const std::vector<OptionsEngine>& optionsEngines() {
    static const std::vector<OptionsEngine> engines{OptionsEngine::Sqlite};
    return engines;
}

std::unique_ptr<sqldb::Connection> newConnection(OptionsEngine engine) {
    if (engine != OptionsEngine::Sqlite)
        throw std::logic_error(engineName(engine) + " is not built on Windows");
    return std::make_unique<sqlite::Connection>();
}

} // namespace testsupport

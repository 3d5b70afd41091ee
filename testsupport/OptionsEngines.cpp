#include "testsupport/OptionsEngines.h"

#include "shell/options/FirebirdConnection.h"
#include "shell/options/SqliteConnection.h"

namespace testsupport {

std::unique_ptr<sqldb::Connection> newConnection(OptionsEngine engine) {
    switch (engine) {
    case OptionsEngine::Firebird:
        return std::make_unique<firebird::Connection>();
    case OptionsEngine::Sqlite:
        return std::make_unique<sqlite::Connection>();
    }
    return nullptr;
}

std::string engineName(OptionsEngine engine) {
    return engine == OptionsEngine::Firebird ? "Firebird" : "Sqlite";
}

} // namespace testsupport

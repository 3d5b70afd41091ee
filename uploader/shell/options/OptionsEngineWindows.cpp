/*
 * Makes a new, unattached SQLite connection the options engine on Windows.
 */
#include "OptionsEngine.h"
#include "SqliteConnection.h"

std::unique_ptr<sqldb::Connection> newOptionsConnection() {
    return std::make_unique<sqlite::Connection>();
}

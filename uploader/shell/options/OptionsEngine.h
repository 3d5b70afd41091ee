#pragma once

#include "shell/options/SqlConnection.h"

#include <memory>

// A connection of the engine that keeps this system's options database: Firebird embedded on
// Linux, SQLite on Windows. The build compiles the one file that defines it.
std::unique_ptr<sqldb::Connection> newOptionsConnection();

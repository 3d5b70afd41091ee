/*
 * Makes a new embedded Firebird connection the options engine on Linux.
 */
#include "FirebirdConnection.h"
#include "OptionsEngine.h"

std::unique_ptr<sqldb::Connection> newOptionsConnection() {
    return std::make_unique<firebird::Connection>();
}

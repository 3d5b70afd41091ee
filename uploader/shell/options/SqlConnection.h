#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sqldb {

// An engine or connection error, with the engine's own message text.
class Error : public std::runtime_error {
public:
    Error(const std::string& message, bool connectionLost)
        : std::runtime_error(message), connectionLost_(connectionLost) {}
    // The connection is gone or its file unusable: only a new connection can help.
    bool connectionLost() const { return connectionLost_; }

private:
    bool connectionLost_;
};

using Row = std::vector<std::optional<std::string>>; // text columns; nullopt is NULL

// The options table's statements in an engine's own dialect.
struct OptionsTableSql {
    std::vector<std::string> creation; // run in order on a new database
    std::string select;                // key -> value
    std::string store;                 // (key, value): inserts or updates the key's row
};

// One connection to a local database file. Statements take text parameters only and each call
// runs in a transaction of its own. Not thread-safe.
class Connection {
public:
    virtual ~Connection() = default;

    // Creates a new database file and stays connected to it.
    virtual void create(const std::string& path) = 0;
    // Throws Error naming the file when it is missing or not a database of this engine.
    virtual void attach(const std::string& path) = 0;
    // Never throws; a lost connection is just forgotten.
    virtual void detach() noexcept = 0;
    virtual bool isAttached() const = 0;

    // Rows of a statement whose columns are all text.
    virtual std::vector<Row> query(const std::string& sql, const std::vector<std::string>& parameters) = 0;
    virtual void execute(const std::string& sql, const std::vector<std::string>& parameters = {}) = 0;
    // Runs the statement once for each parameter list, all in one transaction: when one run
    // fails, none of them stays.
    virtual void executeEach(const std::string& sql,
                             const std::vector<std::vector<std::string>>& parameterLists) = 0;

    virtual const OptionsTableSql& optionsTableSql() const = 0;
};

} // namespace sqldb

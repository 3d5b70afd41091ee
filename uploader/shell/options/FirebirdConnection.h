#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace firebird {

// An engine or connection error, with the engine's own message text.
class Error : public std::runtime_error {
public:
    Error(const std::string& message, bool connectionLost)
        : std::runtime_error(message), connectionLost_(connectionLost) {}
    // The attachment is gone (shut down, killed, unreachable): only a new connection helps.
    bool connectionLost() const { return connectionLost_; }

private:
    bool connectionLost_;
};

using Row = std::vector<std::optional<std::string>>; // text columns; nullopt is NULL

// One attachment to a local database file through the embedded engine, as user SYSDBA without a
// password (the embedded engine trusts the file's permissions) and with the UTF8 character set.
// Statements take text parameters only, are prepared once per attachment and each call runs in a
// transaction of its own. Not thread-safe.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Creates a new UTF8 database file and stays attached to it.
    void create(const std::string& path);
    void attach(const std::string& path);
    // Never throws; a lost attachment is just forgotten.
    void detach() noexcept;
    bool isAttached() const;

    // Rows of a statement whose columns are all CHAR or VARCHAR.
    std::vector<Row> query(const std::string& sql, const std::vector<std::string>& parameters);
    void execute(const std::string& sql, const std::vector<std::string>& parameters = {});
    // Runs the statement once for each parameter list, all in one transaction: when one run
    // fails, none of them stays.
    void executeEach(const std::string& sql, const std::vector<std::vector<std::string>>& parameterLists);

private:
    struct Statement;
    Statement& prepared(const std::string& sql);
    std::vector<Row> run(const std::string& sql, const std::vector<std::string>& parameters, bool readOnly);
    // The statement's rows, run inside an open transaction; throws on failure and leaves the
    // transaction to the caller.
    std::vector<Row> runIn(unsigned int& transaction, Statement& statement, const std::string& sql,
                           const std::vector<std::string>& parameters);
    unsigned int begin(bool readOnly);
    void commit(unsigned int& transaction, const std::string& sql);
    static void rollback(unsigned int& transaction) noexcept;
    Statement& preparedWhenAttached(const std::string& sql);
    void connect(const std::string& path, bool createFile);

    unsigned int handle_ = 0;
    std::map<std::string, std::unique_ptr<Statement>> statements_;
};

} // namespace firebird

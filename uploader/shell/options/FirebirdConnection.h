#pragma once

#include "shell/options/SqlConnection.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace firebird {

// An engine or connection error; lost when the attachment is gone (shut down, killed, unreachable).
class Error : public sqldb::Error {
public:
    using sqldb::Error::Error;
};

using Row = sqldb::Row;

// One attachment to a local database file through the embedded engine, as user SYSDBA without a
// password (the embedded engine trusts the file's permissions) and with the UTF8 character set.
// Statements are prepared once per attachment.
class Connection final : public sqldb::Connection {
public:
    Connection();
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A new database file has the UTF8 character set.
    void create(const std::string& path) override;
    void attach(const std::string& path) override;
    void detach() noexcept override;
    bool isAttached() const override;

    // Columns are CHAR or VARCHAR.
    std::vector<Row> query(const std::string& sql, const std::vector<std::string>& parameters) override;
    void execute(const std::string& sql, const std::vector<std::string>& parameters = {}) override;
    void executeEach(const std::string& sql,
                     const std::vector<std::vector<std::string>>& parameterLists) override;

    const sqldb::OptionsTableSql& optionsTableSql() const override;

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

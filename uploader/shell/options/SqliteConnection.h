#pragma once

#include "shell/options/SqlConnection.h"

#include <map>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

// One connection to a local SQLite database file. Attaching never creates a file, and a file that
// is not a database fails at once, not at its first statement. A statement that meets a damaged,
// unreadable or vanished file reports the connection as lost. Statements are prepared once per
// connection; a write waits up to the busy time-out for another connection's lock.
class Connection final : public sqldb::Connection {
public:
    Connection() = default;
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void create(const std::string& path) override;
    void attach(const std::string& path) override;
    void detach() noexcept override;
    bool isAttached() const override;

    std::vector<sqldb::Row> query(const std::string& sql,
                                  const std::vector<std::string>& parameters) override;
    void execute(const std::string& sql, const std::vector<std::string>& parameters = {}) override;
    void executeEach(const std::string& sql,
                     const std::vector<std::vector<std::string>>& parameterLists) override;

    const sqldb::OptionsTableSql& optionsTableSql() const override;

private:
    void connect(const std::string& path, bool createFile);
    sqlite3_stmt* prepared(const std::string& sql);
    std::vector<sqldb::Row> run(sqlite3_stmt* statement, const std::string& sql,
                                const std::vector<std::string>& parameters);
    void runPlain(const char* sql);
    [[noreturn]] void fail(int code, const std::string& context) const;

    sqlite3* handle_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
};

} // namespace sqlite

/*
 * Keeps one SQLite handle and a cache of the statements prepared on it. connect opens the file and
 * proves that it is a database by reading its schema; query and execute take a statement from
 * prepared and step it to its end in run, while executeEach wraps several runs in one transaction.
 * Cached statements belong to the current handle, so detach finalizes them before closing it.
 * Thrown errors say through isConnectionLoss whether a new connection could help.
 */
#include "SqliteConnection.h"

#include <sqlite3.h>

namespace sqlite {

namespace {

constexpr int busyTimeoutMs = 10000;

bool isConnectionLoss(int code) {
    // Extended codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_MISUSE:
        return true;
    default:
        // Codes such as SQLITE_BUSY or SQLITE_CONSTRAINT concern the statement alone, so the
        // connection stays in use.
        return false;
    }
}

} // namespace

Connection::~Connection() {
    detach();
}

// Lengths are checked as Firebird's VARCHAR checks them, in characters, so both engines keep the
// same values.
const sqldb::OptionsTableSql& Connection::optionsTableSql() const {
    static const sqldb::OptionsTableSql sql{
        {"CREATE TABLE Da_Option ("
         " OptionKey VARCHAR(250) NOT NULL CHECK (length(OptionKey) <= 250),"
         " OptionValue VARCHAR(8000) CHECK (length(OptionValue) <= 8000),"
         " CONSTRAINT PK_Da_Option PRIMARY KEY (OptionKey))"},
        "SELECT OptionValue FROM Da_Option WHERE OptionKey = ?",
        "INSERT INTO Da_Option (OptionKey, OptionValue) VALUES (?, ?)"
        " ON CONFLICT (OptionKey) DO UPDATE SET OptionValue = excluded.OptionValue"};
    return sql;
}

bool Connection::isAttached() const {
    return handle_ != nullptr;
}

void Connection::create(const std::string& path) {
    connect(path, true);
}

void Connection::attach(const std::string& path) {
    connect(path, false);
}

void Connection::connect(const std::string& path, bool createFile) {
    detach();
    // Without the create flag a missing file gives SQLITE_CANTOPEN. With it an existing database
    // is simply opened, so a caller that wants a new file checks beforehand. SQLITE_OPEN_NOMUTEX
    // leaves out the handle's own lock: one thread at a time may use it.
    const int flags = SQLITE_OPEN_READWRITE | (createFile ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const std::string context =
        (createFile ? "Cannot create the database " : "Cannot open the database ") + path;
    int code = sqlite3_open_v2(path.c_str(), &handle_, flags, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_extended_result_codes(handle_, 1);
        sqlite3_busy_timeout(handle_, busyTimeoutMs);
        // Reads the file's header and schema: a file of something else fails here.
        code = sqlite3_exec(handle_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    }
    if (code != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message; it is null only
        // when memory ran out. The text is copied before detach closes its owner.
        const std::string message = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(code);
        detach();
        throw sqldb::Error(context + ": " + message, isConnectionLoss(code));
    }
}

void Connection::detach() noexcept {
    for (auto& [sql, statement] : statements_)
        sqlite3_finalize(statement);
    statements_.clear();
    if (handle_ == nullptr)
        return;
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
}

void Connection::fail(int code, const std::string& context) const {
    throw sqldb::Error(context + ": " + sqlite3_errmsg(handle_), isConnectionLoss(code));
}

sqlite3_stmt* Connection::prepared(const std::string& sql) {
    // Reported as a lost connection, since only attaching again can help.
    if (handle_ == nullptr)
        throw sqldb::Error("The database is not open", true);
    if (const auto found = statements_.find(sql); found != statements_.end())
        return found->second;
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v2(handle_, sql.c_str(), int(sql.size()), &statement, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        fail(code, "Cannot prepare \"" + sql + "\"");
    }
    statements_.emplace(sql, statement);
    return statement;
}

// Outside an explicit transaction, SQLite runs the statement in a transaction of its own.
std::vector<sqldb::Row> Connection::run(sqlite3_stmt* statement, const std::string& sql,
                                        const std::vector<std::string>& parameters) {
    // A cached statement may still carry its last run's state, and a reset alone keeps the old
    // bindings.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (std::size_t(sqlite3_bind_parameter_count(statement)) != parameters.size())
        throw sqldb::Error("Statement \"" + sql + "\" takes another number of parameters", false);
    // Parameters are numbered from 1, hence i + 1. SQLITE_TRANSIENT makes SQLite copy the text.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        sqlite3_bind_text(statement, int(i + 1), parameters[i].data(), int(parameters[i].size()),
                          SQLITE_TRANSIENT);
    std::vector<sqldb::Row> rows;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        sqldb::Row& row = rows.emplace_back();
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            // Fetched before the byte count, which then is the length of this UTF-8 text; a NULL
            // column gives a null pointer, an empty text does not.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            if (text)
                row.emplace_back(std::string(text, std::size_t(sqlite3_column_bytes(statement, column))));
            else
                row.emplace_back(std::nullopt);
        }
    }
    // Resetting ends the statement's own transaction and releases its locks, also after a failure.
    sqlite3_reset(statement);
    if (code != SQLITE_DONE)
        fail(code, "Statement \"" + sql + "\" failed");
    return rows;
}

std::vector<sqldb::Row> Connection::query(const std::string& sql,
                                          const std::vector<std::string>& parameters) {
    return run(prepared(sql), sql, parameters);
}

void Connection::execute(const std::string& sql, const std::vector<std::string>& parameters) {
    run(prepared(sql), sql, parameters);
}

void Connection::runPlain(const char* sql) {
    const int code = sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        fail(code, std::string("Statement \"") + sql + "\" failed");
}

void Connection::executeEach(const std::string& sql,
                             const std::vector<std::vector<std::string>>& parameterLists) {
    // Prepared before BEGIN, so a statement that does not compile leaves no transaction open.
    sqlite3_stmt* statement = prepared(sql);
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not halfway through the lists.
    runPlain("BEGIN IMMEDIATE");
    try {
        for (const auto& parameters : parameterLists)
            run(statement, sql, parameters);
        runPlain("COMMIT");
    } catch (...) {
        // The result is ignored: SQLite may already have rolled back by itself, and the first
        // error is the one the caller needs.
        sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace sqlite

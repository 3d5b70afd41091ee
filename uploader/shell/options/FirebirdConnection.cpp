/*
 * Runs SQL with text parameters and text results on an embedded Firebird database through the C
 * API of ibase.h. After a successful connect(), a call finds or prepares its statement, starts a
 * transaction, goes through runIn(), and commits, or rolls back and rethrows. Prepared statements
 * are cached by their SQL text and belong to the attachment, so detach() drops them with it. The
 * engine reports errors in status vectors, which check() turns into an Error with the message and
 * a flag for a lost connection.
 */
#include "FirebirdConnection.h"

#include "FirebirdEnvironment.h"

#include <algorithm>
#include <cstring>
#include <ibase.h>
#include <iberror.h>
#include <type_traits>

namespace firebird {

static_assert(std::is_same_v<isc_db_handle, unsigned int>, "Connection keeps the handle as unsigned int");
static_assert(std::is_same_v<isc_tr_handle, unsigned int>, "Connection passes transactions as unsigned int");

namespace {

constexpr unsigned short dialect = SQL_DIALECT_V6;
// Below the maximum of short, 32767, so a length that passes the check in runIn() fits the
// two-byte prefix.
constexpr short textLengthLimit = 32765; // largest VARCHAR in bytes

// A vector that starts with 1 and a zero code means success, even if warnings follow it.
bool failed(const ISC_STATUS* status) {
    return status[0] == 1 && status[1] != 0;
}

// These codes set the lost flag of the Error; other codes mean that the statement failed while the
// attachment may still be usable.
bool isConnectionLoss(ISC_STATUS code) {
    switch (code) {
    case isc_bad_db_handle:
    case isc_shutdown:
    case isc_shutinprog:
    case isc_att_shutdown:
    case isc_conn_lost:
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
        return true;
    default:
        return false;
    }
}

Error toError(const std::string& context, const ISC_STATUS* status) {
    bool lost = false;
    // The vector is a run of tagged entries: a tag and one value, or for isc_arg_cstring a tag, a
    // length and a pointer. A wrong step would read a value as a tag. For a code followed by one
    // plain string argument the tags sit at 0 and 2, and the end mark at 4.
    for (const ISC_STATUS* item = status; *item != isc_arg_end;) {
        const ISC_STATUS kind = item[0];
        if (kind == isc_arg_gds && isConnectionLoss(item[1]))
            lost = true;
        item += kind == isc_arg_cstring ? 3 : 2;
    }
    std::string message = context;
    char line[1024];
    const ISC_STATUS* cursor = status;
    const char* separator = ": ";
    // fb_interpret() moves cursor on by one message and returns 0 after the last, giving "context:
    // first; second".
    while (fb_interpret(line, sizeof line, &cursor) > 0) {
        message += separator;
        message += line;
        separator = "; ";
    }
    return Error(message, lost);
}

void check(const ISC_STATUS* status, const std::string& context) {
    if (failed(status))
        throw toError(context, status);
}

// Parameter block of an attachment or a creation: no password, the embedded engine only.
std::string connectionParameters(bool createFile) {
    std::string block(1, char(isc_dpb_version1));
    // Each entry is a tag, a one-byte length and the bytes, so "UTF8" becomes the tag, 4 and four
    // letters. One byte of length limits a value to 255 bytes.
    auto add = [&block](char tag, const std::string& value) {
        block += tag;
        block += char(value.size());
        block += value;
    };
    add(isc_dpb_user_name, "SYSDBA");
    add(isc_dpb_lc_ctype, "UTF8");
    add(isc_dpb_config, "Providers=Engine12");
    if (createFile) {
        // Character set and dialect are properties of the file, so they are given only when it is
        // created.
        add(isc_dpb_set_db_charset, "UTF8");
        block += char(isc_dpb_sql_dialect);
        block += char(1);
        block += char(dialect);
    }
    return block;
}

// Read committed with record versions sees the last committed row instead of stopping at another
// transaction's uncommitted change; with nowait a lock conflict is reported at once rather than
// waited for.
const std::string readTransaction{char(isc_tpb_version3), char(isc_tpb_read), char(isc_tpb_read_committed),
                                  char(isc_tpb_rec_version), char(isc_tpb_nowait)};
const std::string writeTransaction{char(isc_tpb_version3), char(isc_tpb_write), char(isc_tpb_read_committed),
                                   char(isc_tpb_rec_version), char(isc_tpb_nowait)};

} // namespace

// The parts of Connection::Statement, a class with linkage, have a namespace of their own, not an
// anonymous one.
namespace statementparts {

// A descriptor area for count variables, kept in storage that lives with its statement.
struct Descriptors {
    std::unique_ptr<char[]> storage;
    XSQLDA* area = nullptr;

    // Replaces the storage, so earlier descriptors and pointers to them are gone. A count of 0
    // still gets one slot, as the structure has room for at least one. sqln is the capacity given
    // to the engine; sqld is the number it reports back.
    void resize(short count) {
        const short slots = std::max<short>(count, 1);
        storage = std::make_unique<char[]>(XSQLDA_LENGTH(slots));
        area = reinterpret_cast<XSQLDA*>(storage.get());
        std::memset(area, 0, XSQLDA_LENGTH(slots));
        area->version = SQLDA_VERSION1;
        area->sqln = slots;
    }
};

// Buffer of one column value: a two-byte length (VARCHAR) or none (CHAR), then the bytes.
struct ColumnBuffer {
    std::vector<char> data;
    // The engine sets this to a negative value when the column is NULL.
    short nullIndicator = 0;
};

} // namespace statementparts

using namespace statementparts;

// The output descriptors hold pointers into columns, so columns must not be resized once
// prepared() has linked them.
struct Connection::Statement {
    isc_stmt_handle handle = 0;
    Descriptors input;
    Descriptors output;
    std::vector<ColumnBuffer> columns;
};

Connection::Connection() = default;

Connection::~Connection() {
    detach();
}

// Granted to PUBLIC, so that a local user tool attached under the user's own name (isql-fb) can
// read the table too.
const sqldb::OptionsTableSql& Connection::optionsTableSql() const {
    // OptionValue fits the VARCHAR limit in a UTF8 database, where a character takes up to 4
    // bytes: 8000 x 4 = 32000, below 32765. The write statement takes key, then value, and
    // replaces the row of an existing key.
    static const sqldb::OptionsTableSql sql{
        {"CREATE TABLE Da_Option ("
         " OptionKey VARCHAR(250) NOT NULL,"
         " OptionValue VARCHAR(8000),"
         " CONSTRAINT PK_Da_Option PRIMARY KEY (OptionKey))",
         "GRANT ALL ON Da_Option TO PUBLIC"},
        "SELECT OptionValue FROM Da_Option WHERE OptionKey = ?",
        "UPDATE OR INSERT INTO Da_Option (OptionKey, OptionValue) VALUES (?, ?) MATCHING (OptionKey)"};
    return sql;
}

bool Connection::isAttached() const {
    return handle_ != 0;
}

void Connection::create(const std::string& path) {
    connect(path, true);
}

void Connection::attach(const std::string& path) {
    connect(path, false);
}

void Connection::connect(const std::string& path, bool createFile) {
    // The old attachment goes first, so a failed connect leaves the object detached, not on the
    // previous database.
    detach();
    prepareEmbeddedEngine();
    ISC_STATUS_ARRAY status{};
    const std::string parameters = connectionParameters(createFile);
    isc_db_handle handle = 0;
    if (createFile)
        isc_create_database(status, short(path.size()), path.c_str(), &handle, short(parameters.size()),
                            parameters.data(), 0);
    else
        isc_attach_database(status, short(path.size()), path.c_str(), &handle, short(parameters.size()),
                            parameters.data());
    check(status, (createFile ? "Cannot create the database " : "Cannot open the database ") + path);
    // Reached only when check() did not throw; until then handle_ stays 0 and isAttached() is
    // false.
    handle_ = handle;
}

// Statements are dropped while their attachment still exists. Failures are ignored, so after a
// lost connection the cache and handle_ are still cleared and connect() can start afresh.
void Connection::detach() noexcept {
    ISC_STATUS_ARRAY status{};
    for (auto& [sql, statement] : statements_)
        isc_dsql_free_statement(status, &statement->handle, DSQL_drop);
    statements_.clear();
    if (handle_ == 0)
        return;
    isc_db_handle handle = handle_;
    isc_detach_database(status, &handle);
    handle_ = 0;
}

// Each distinct SQL text stays cached until detach(), so varying values belong in parameters, not
// in the text. The entry is owned through a pointer, which keeps the returned reference valid
// while other statements are added.
Connection::Statement& Connection::prepared(const std::string& sql) {
    if (auto found = statements_.find(sql); found != statements_.end())
        return *found->second;

    ISC_STATUS_ARRAY status{};
    isc_db_handle database = handle_;
    auto statement = std::make_unique<Statement>();
    isc_dsql_allocate_statement(status, &database, &statement->handle);
    check(status, "Cannot allocate a statement");

    // Preparing needs a transaction, but the prepared statement outlives it, so this one ends at
    // once.
    isc_tr_handle transaction = 0;
    isc_start_transaction(status, &transaction, 1, &database, short(readTransaction.size()),
                          readTransaction.data());
    if (!failed(status)) {
        statement->output.resize(1);
        isc_dsql_prepare(status, &transaction, &statement->handle, 0, sql.c_str(), dialect,
                         statement->output.area);
        // A separate vector keeps the commit from overwriting the result of isc_dsql_prepare(),
        // which the steps below test.
        ISC_STATUS_ARRAY ignored{};
        isc_commit_transaction(ignored, &transaction);
    }
    // One slot is tried first. With three columns the engine reports sqld 3 against sqln 1, and a
    // second describe fills an area of three.
    if (!failed(status) && statement->output.area->sqld > statement->output.area->sqln) {
        statement->output.resize(statement->output.area->sqld);
        isc_dsql_describe(status, &statement->handle, dialect, statement->output.area);
    }
    if (!failed(status)) {
        statement->input.resize(1);
        isc_dsql_describe_bind(status, &statement->handle, dialect, statement->input.area);
    }
    // Same retry for parameters: the two of the options write statement do not fit the single
    // slot, so they are described again.
    if (!failed(status) && statement->input.area->sqld > statement->input.area->sqln) {
        statement->input.resize(statement->input.area->sqld);
        isc_dsql_describe_bind(status, &statement->handle, dialect, statement->input.area);
    }
    if (failed(status)) {
        // The statement is not in the cache yet, so detach() would not find it; it has to be
        // dropped here before throwing.
        const Error error = toError("Cannot prepare \"" + sql + "\"", status);
        ISC_STATUS_ARRAY ignored{};
        isc_dsql_free_statement(ignored, &statement->handle, DSQL_drop);
        throw error;
    }

    XSQLDA* output = statement->output.area;
    statement->columns.resize(std::size_t(output->sqld));
    for (short i = 0; i < output->sqld; ++i) {
        XSQLVAR& column = output->sqlvar[i];
        // The lowest bit of sqltype only says whether NULL is possible, so it is masked off before
        // comparing types.
        const short type = column.sqltype & ~1;
        if (type != SQL_TEXT && type != SQL_VARYING) {
            ISC_STATUS_ARRAY ignored{};
            isc_dsql_free_statement(ignored, &statement->handle, DSQL_drop);
            throw Error("Statement \"" + sql + "\" returns a column that is not text", false);
        }
        ColumnBuffer& buffer = statement->columns[std::size_t(i)];
        // sqllen leaves out the two-byte length in front of a VARCHAR: 32000 bytes of text need
        // 32002. A CHAR column leaves those two unused.
        buffer.data.resize(std::size_t(column.sqllen) + sizeof(short));
        column.sqldata = buffer.data.data();
        column.sqlind = &buffer.nullIndicator;
        // Setting the bit asks for the NULL indicator on every column, since runIn() reads it
        // without looking at the declaration.
        column.sqltype = short(type | 1);
    }
    return *statements_.emplace(sql, std::move(statement)).first->second;
}

// The transaction is read-only, so a statement that changes data fails here and has to go through
// execute() or executeEach().
std::vector<Row> Connection::query(const std::string& sql, const std::vector<std::string>& parameters) {
    return run(sql, parameters, true);
}

void Connection::execute(const std::string& sql, const std::vector<std::string>& parameters) {
    run(sql, parameters, false);
}

// One transaction spans the whole list: if the third of three sets fails, the first two are rolled
// back as well.
void Connection::executeEach(const std::string& sql,
                             const std::vector<std::vector<std::string>>& parameterLists) {
    Statement& statement = preparedWhenAttached(sql);
    isc_tr_handle transaction = begin(false);
    try {
        for (const auto& parameters : parameterLists)
            runIn(transaction, statement, sql, parameters);
        commit(transaction, sql);
    } catch (...) {
        rollback(transaction);
        throw;
    }
}

std::vector<Row> Connection::run(const std::string& sql, const std::vector<std::string>& parameters,
                                 bool readOnly) {
    // Preparing comes before begin(), so an exception from it leaves no transaction open.
    Statement& statement = preparedWhenAttached(sql);
    isc_tr_handle transaction = begin(readOnly);
    try {
        std::vector<Row> rows = runIn(transaction, statement, sql, parameters);
        commit(transaction, sql);
        return rows;
    } catch (...) {
        rollback(transaction);
        throw;
    }
}

Connection::Statement& Connection::preparedWhenAttached(const std::string& sql) {
    // The lost flag is set here too, so a caller sees a closed database the same way as a broken
    // connection.
    if (handle_ == 0)
        throw Error("The database is not open", true);
    return prepared(sql);
}

// The caller owns the returned handle and has to pass it to commit() or rollback().
isc_tr_handle Connection::begin(bool readOnly) {
    ISC_STATUS_ARRAY status{};
    isc_db_handle database = handle_;
    isc_tr_handle transaction = 0;
    const std::string& options = readOnly ? readTransaction : writeTransaction;
    isc_start_transaction(status, &transaction, 1, &database, short(options.size()), options.data());
    check(status, "Cannot start a transaction");
    return transaction;
}

// The handle is taken by reference because the engine zeroes it on success; after a failed commit
// it stays set, and rollback() then ends the transaction.
void Connection::commit(isc_tr_handle& transaction, const std::string& sql) {
    ISC_STATUS_ARRAY status{};
    isc_commit_transaction(status, &transaction);
    check(status, "Statement \"" + sql + "\" failed");
}

void Connection::rollback(isc_tr_handle& transaction) noexcept {
    // Its own errors are dropped so that the exception being handled reaches the caller.
    ISC_STATUS_ARRAY ignored{};
    if (transaction != 0)
        isc_rollback_transaction(ignored, &transaction);
}

std::vector<Row> Connection::runIn(isc_tr_handle& transaction, Statement& statement, const std::string& sql,
                                   const std::vector<std::string>& parameters) {
    // The loop below writes one descriptor per parameter, so a larger count would run past the
    // input area.
    if (std::size_t(statement.input.area->sqld) != parameters.size())
        throw Error("Statement \"" + sql + "\" takes " + std::to_string(statement.input.area->sqld) +
                        " parameters, not " + std::to_string(parameters.size()),
                    false);

    // Each parameter goes in as VARCHAR bytes; the engine checks length and encoding.
    std::vector<std::vector<char>> values(parameters.size());
    // A zero indicator means "has a value", so an empty string is sent as empty text and NULL
    // cannot be passed.
    std::vector<short> notNull(parameters.size(), 0);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::string& text = parameters[i];
        if (text.size() > std::size_t(textLengthLimit))
            throw Error("A text parameter of \"" + sql + "\" is too long", false);
        // "abc" takes five bytes: the length 3 in two bytes, then the letters.
        values[i].resize(sizeof(short) + text.size());
        const short length = short(text.size());
        std::memcpy(values[i].data(), &length, sizeof length);
        std::memcpy(values[i].data() + sizeof length, text.data(), text.size());
        XSQLVAR& parameter = statement.input.area->sqlvar[i];
        // Type and length are set anew on each run because the cached descriptors still hold those
        // of the last one. The pointers refer to local buffers and are valid only until this
        // method returns.
        parameter.sqltype = SQL_VARYING | 1;
        parameter.sqllen = length;
        parameter.sqldata = values[i].data();
        parameter.sqlind = &notNull[i];
    }

    ISC_STATUS_ARRAY status{};
    XSQLDA* output = statement.output.area;
    std::vector<Row> rows;
    isc_dsql_execute(status, &transaction, &statement.handle, dialect, statement.input.area);
    if (!failed(status) && output->sqld > 0) {
        ISC_STATUS fetched = 0;
        // A fetch returns 0 for a row, 100 after the last one and an error code otherwise.
        while ((fetched = isc_dsql_fetch(status, &statement.handle, dialect, output)) == 0) {
            Row row;
            for (short i = 0; i < output->sqld; ++i) {
                const XSQLVAR& column = output->sqlvar[i];
                // NULL becomes nullopt and so stays distinct from an empty text.
                if (*column.sqlind < 0) {
                    row.emplace_back(std::nullopt);
                } else if ((column.sqltype & ~1) == SQL_VARYING) {
                    short length = 0;
                    std::memcpy(&length, column.sqldata, sizeof length);
                    row.emplace_back(std::string(column.sqldata + sizeof length, std::size_t(length)));
                } else {
                    // CHAR has no length prefix, so the full declared width is returned, padding
                    // blanks included.
                    row.emplace_back(std::string(column.sqldata, std::size_t(column.sqllen)));
                }
            }
            rows.push_back(std::move(row));
        }
        // The end of the rows is not an error; the code is cleared so that the check below lets it
        // pass.
        if (fetched == 100)
            status[1] = 0;
        ISC_STATUS_ARRAY ignored{};
        // DSQL_close ends the cursor but keeps the statement prepared, so it can run again, even
        // in the same transaction. It also runs after a failed fetch, whose status stays intact
        // for check().
        isc_dsql_free_statement(ignored, &statement.handle, DSQL_close);
    }
    check(status, "Statement \"" + sql + "\" failed");
    return rows;
}

} // namespace firebird

/*
 * Runs option reads and writes on one connection and hides a lost attachment from the caller.
 * read, write and writeAll hand their statement to runStatement, which connects through
 * ensureConnected, runs it, and repeats it once when the error says that the connection is gone.
 * path_ names the file to reconnect to; it is set after a successful attach and cleared by close,
 * so a closed store refuses statements without calling the connection-lost handler.
 */
#include "OptionStore.h"

#include <cstdio>
#include <cstdlib>

OptionStore::OptionStore(std::unique_ptr<sqldb::Connection> connection)
    : connection_(std::move(connection)) {}

void OptionStore::open(const QString& path) {
    close();
    const std::string file = path.toStdString();
    connection_->attach(file);
    path_ = file;
}

void OptionStore::close() noexcept {
    connection_->detach();
    path_.clear();
}

void OptionStore::setConnectionLostHandler(std::function<void()> handler) {
    connectionLostHandler_ = std::move(handler);
}

std::optional<QString> OptionStore::read(const QString& key) {
    std::optional<QString> value;
    runStatement([&] {
        const auto rows = connection_->query(connection_->optionsTableSql().select, {key.toStdString()});
        // A missing row and a row whose value is NULL both leave the result at nullopt.
        if (!rows.empty() && rows.front().front())
            value = QString::fromStdString(*rows.front().front());
    });
    return value;
}

bool OptionStore::write(const QString& key, const QString& value) {
    return runStatement([&] {
        connection_->execute(connection_->optionsTableSql().store, {key.toStdString(), value.toStdString()});
    });
}

bool OptionStore::writeAll(const std::vector<std::pair<QString, QString>>& values) {
    std::vector<std::vector<std::string>> parameterLists;
    parameterLists.reserve(values.size());
    for (const auto& [key, value] : values)
        parameterLists.push_back({key.toStdString(), value.toStdString()});
    return runStatement(
        [&] { connection_->executeEach(connection_->optionsTableSql().store, parameterLists); });
}

// A statement that fails because the attachment is gone runs once more on a new one.
template <typename Statement> bool OptionStore::runStatement(Statement&& statement) {
    // If the second attempt also loses its connection, the statement is given up without the
    // handler; that runs only when attaching fails.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ensureConnected())
            return false;
        try {
            statement();
            return true;
        } catch (const sqldb::Error& error) {
            if (!error.connectionLost())
                return false;
            // Forgetting the connection makes isAttached false, so the next attempt attaches anew.
            connection_->detach();
        } catch (const std::exception&) {
            return false;
        }
    }
    return false;
}

bool OptionStore::ensureConnected() {
    if (connection_->isAttached())
        return true;
    if (path_.empty())
        return false;
    try {
        connection_->attach(path_);
        return true;
    } catch (const std::exception& error) {
        connectionLost(error.what());
        return false;
    }
}

void OptionStore::connectionLost(const std::string& reason) {
    if (connectionLostHandler_) {
        connectionLostHandler_();
        return;
    }
    std::fprintf(stderr,
                 "The options database connection was lost and could not be re-established (%s). "
                 "Restart the program.\n",
                 reason.c_str());
    std::fflush(stderr);
    // _Exit runs no destructors or atexit handlers, hence the explicit flush before it.
    std::_Exit(1);
}

#include "OptionsDatabase.h"

#include "FirebirdConnection.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace {

const char* const optionsTableDefinition = "CREATE TABLE Da_Option ("
                                           " OptionKey VARCHAR(250) NOT NULL,"
                                           " OptionValue VARCHAR(8000),"
                                           " CONSTRAINT PK_Da_Option PRIMARY KEY (OptionKey))";

// Lets a local user tool attached under the user's own name (isql-fb) read the table too.
const char* const optionsTableGrant = "GRANT ALL ON Da_Option TO PUBLIC";

std::string systemError(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

void preparePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw std::runtime_error("Cannot create the folder " + folder.string() + ": " + error.message());
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        throw std::runtime_error(systemError("Cannot inspect the folder", folder));
    if (!S_ISDIR(info.st_mode))
        throw std::runtime_error("Not a folder: " + folder.string());
    if ((info.st_mode & S_ISVTX) != 0)
        throw std::runtime_error("The options database needs a folder of its own, not the shared folder " +
                                 folder.string());
    if (::chmod(folder.c_str(), 0700) != 0)
        throw std::runtime_error(systemError("Cannot restrict the folder", folder));
}

} // namespace

void createOptionsDatabase(const QString& path) {
    const std::filesystem::path file = std::filesystem::absolute(QFile::encodeName(path).toStdString());
    preparePrivateFolder(file.parent_path());
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        throw std::runtime_error("The options database " + file.string() + " already exists");

    firebird::Connection connection;
    connection.create(file.string());
    try {
        connection.execute(optionsTableDefinition);
        connection.execute(optionsTableGrant);
        connection.detach();
        if (::chmod(file.c_str(), 0600) != 0)
            throw std::runtime_error(systemError("Cannot restrict the file", file));
    } catch (const std::exception&) {
        connection.detach();
        std::filesystem::remove(file, error);
        throw;
    }
}

#pragma once

#include "shell/options/DBApi.h"
#include "shell/options/OptionsDatabase.h"
#include "testsupport/SecretStores.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

// The program's options (dbApi()) on a fresh database in a private temporary folder, without a
// keyring, until the end of the scope.
class ProgramOptions {
public:
    ProgramOptions() {
        EXPECT_TRUE(folder_.isValid());
        path = folder_.filePath(QStringLiteral("Data/havelmoor.ib"));
        createOptionsDatabase(path);
        dbApi().setSecretStore(std::make_shared<NoKeyring>());
        dbApi().open(path);
    }
    ~ProgramOptions() { dbApi().close(); }
    ProgramOptions(const ProgramOptions&) = delete;
    ProgramOptions& operator=(const ProgramOptions&) = delete;

    QString path;

private:
    QTemporaryDir folder_;
};

} // namespace testsupport

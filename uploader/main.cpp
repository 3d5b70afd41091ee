// Entry point of the desktop program. Start-up so far: the options database in the data folder
// (made on first use) and the stored interface language.
#include "platform/core/ProgramFolders.h"
#include "platform/core/VersionInfo.h"
#include "shell/DBApi.h"
#include "shell/OptionsDatabase.h"
#include "shell/TLocalizationHandler.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <exception>

namespace {

int fail(const QString& message) {
    QMessageBox::critical(nullptr, localizationHandler().getText("gen_application_name"), message);
    return -1;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TLocalizationHandler& texts = localizationHandler();
    app.setApplicationName(texts.getText("gen_application_name"));

    QString folderError;
    const QString dataDir = programfolders::dataDir();
    if (!programfolders::createFolder(dataDir, &folderError))
        return fail(texts.getText("gen_application_no_DBIORights1") + ": " + folderError);

    const QString databasePath = dataDir + "/havelmoor.ib";
    try {
        if (!QFileInfo::exists(databasePath))
            createOptionsDatabase(databasePath);
        dbApi().open(databasePath);
    } catch (const std::exception& error) {
        return fail(texts.getText("gen_application_db_error") + " " + databasePath + ". " +
                    QString::fromUtf8(error.what()));
    }

    const int languageIndex = dbApi().getInt("ApplicationLanguage", 1);
    texts.setLanguage(TLocalizationHandler::indexToLanguage(languageIndex));
    QMessageBox::information(nullptr, texts.getText("gen_application_name"),
                             texts.getText("gen_application_name") + " " + texts.getText("gen_version") + " " +
                                 versioninfo::value("FileVersion"));
    dbApi().close();
    return 0;
}

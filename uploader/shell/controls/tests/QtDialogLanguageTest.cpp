// Qt's own file and folder dialogs speak the interface language: in Finnish and Swedish none of
// their visible texts (title, labels, buttons and their tool tips, the places list, column titles
// and the folder's rows) is the English one. Names of files and folders are nobody's language, and
// file sizes, dates and file type descriptions follow the computer's regional settings (as the
// program's numbers do), so those are left out.
#include "platform/vcl/Prompts.h"
#include "shell/common/TCommon.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/Languages.h"
#include "testsupport/TemporaryFolder.h"
#include "testsupport/Waiting.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Every text a person can read in the dialog.
QSet<QString> visibleTexts(const QFileDialog& dialog) {
    // The title goes in without the test for blank text that the others pass through, so a title
    // empty in both languages would be reported as untranslated.
    QSet<QString> texts{dialog.windowTitle()};
    const auto add = [&texts](const QString& text) {
        if (!text.trimmed().isEmpty())
            texts.insert(text);
    };
    // Visibility is asked relative to the dialog, which leaves out parts that Qt keeps hidden
    // inside it.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisibleTo(&dialog))
            add(label->text());
    // Tool tips count too, since a button with only an icon has its words there.
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&dialog)) {
            add(button->text());
            add(button->toolTip());
        }
    // Reads every entry of a list, not just the selected one, because the user sees them all on
    // opening it.
    for (const QComboBox* box : dialog.findChildren<QComboBox*>())
        if (box->isVisibleTo(&dialog))
            for (int i = 0; i < box->count(); ++i)
                add(box->itemText(i));
    for (const QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        if (!view->isVisibleTo(&dialog) || !view->model())
            continue;
        const QAbstractItemModel& model = *view->model();
        // A file system model covers the whole disk, so only the rows directly below the folder on
        // view are read.
        const QModelIndex root = view->rootIndex();
        for (int col = 0; col < model.columnCount(root); ++col)
            add(model.headerData(col, Qt::Horizontal).toString());
        for (int row = 0; row < model.rowCount(root); ++row)
            for (int col = 0; col < model.columnCount(root); ++col)
                add(model.index(row, col, root).data().toString());
    }
    return texts;
}

// Opens Qt's dialog over a folder holding one folder and one file (both last changed on a fixed
// day), waits until the folder is listed and returns what it shows.
QSet<QString> dialogTexts(const QString& folder, const std::function<void()>& open) {
    // Opening blocks in the dialog's own event loop, so the reading is queued first and runs from
    // inside that loop. The captured variables stay valid because open returns only after the
    // dialog has closed.
    QSet<QString> texts;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        // Qt lists folders in a background thread, so the rows arrive some time after the dialog
        // appears.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            const QModelIndex index = model->index(folder);
            return index.isValid() && model->rowCount(index) >= 1;
        }));
        // Lets events still waiting be handled, so the view has caught up with the model before it
        // is read.
        QCoreApplication::processEvents();
        texts = visibleTexts(*dialog);
        // Ends the dialog's event loop, which lets the call to open below return.
        dialog->reject();
    });
    open();
    return texts;
}

// A dialog under test. Its open function has to block until the dialog is closed, as dialogTexts
// relies on that.
struct Dialog {
    const char* name;
    std::function<void(const QString& folder)> open;
};

// Opens each dialog in English first and then in every other language, and reports each text found
// in both sets unless it is known to belong to no language.
TEST(QtDialogLanguage, FileAndFolderDialogsShowNoEnglishText) {
    testsupport::TemporaryFolder temporary;
    const QString folder = QString::fromStdString(temporary.path());
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("Mittaukset")));
    QFile file(folder + QStringLiteral("/hw2.sdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    const QDateTime day(QDate(2024, 3, 5), QTime(9, 0));
    ASSERT_TRUE(file.setFileTime(day, QFileDevice::FileModificationTime));
    file.close();

    const Dialog dialogs[] = {
        {"folder chooser",
         [](const QString& start) {
             // The chooser takes the path by reference, so it gets a copy; the result is dropped.
             QString chosen = start;
             TCommon::browseForFolder(chosen, nullptr);
         }},
        {"open file",
         [](const QString& start) {
             vcl::openFilesDialog(
                 {nullptr, QStringLiteral("Mittaukset"), start, QStringLiteral("*.sdf"), false});
         }},
        {"save file",
         [](const QString& start) {
             vcl::saveFileDialog({nullptr, QStringLiteral("Mittaukset"), start, QStringLiteral("hw2.sdf")});
         }},
    };
    // Names that the test itself supplies, and the home folder's name, look the same in every
    // language.
    QSet<QString> neutral{folder, QStringLiteral("Mittaukset"), QStringLiteral("hw2.sdf"),
                          QStringLiteral("*.sdf"), QDir::home().dirName()};
    const QLocale regional = QLocale::system();
    for (const QString& name : {QStringLiteral("Mittaukset"), QStringLiteral("hw2.sdf")}) {
        const QFileInfo info(folder + u'/' + name);
        // Builds the size, date and type texts of both entries from the file information on disk,
        // in the system's regional format, so the test does not depend on the computer's settings.
        neutral << regional.formattedDataSize(info.size())
                << regional.toString(info.lastModified(), QLocale::ShortFormat)
                << QMimeDatabase().mimeTypeForFile(info).comment();
    }
    // A text that is wholly a number is neutral as well: 12 passes, while 12 items has to be
    // translated.
    const auto isNeutral = [&neutral](const QString& text) {
        bool number = false;
        text.toLongLong(&number);
        return number || neutral.contains(text);
    };
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        // Set anew for each dialog, since the round before ended in another language.
        testsupport::useEnglishTexts();
        const QSet<QString> english = dialogTexts(folder, [&] { dialog.open(folder); });
        // Guards against an empty pass: if nothing had been read in English, no text could be
        // found in both sets.
        ASSERT_TRUE(english.contains(QStringLiteral("Cancel"))) << "the English dialog was not read";
        for (const testsupport::Language& language : testsupport::languages()) {
            // English compared with itself would report every text.
            if (language.slot == TLocalizationHandler::englishSlot)
                continue;
            SCOPED_TRACE(language.code);
            testsupport::useLanguage(language.slot);
            // A new dialog is opened for each language, so its texts are created after the switch.
            const QSet<QString> shown = dialogTexts(folder, [&] { dialog.open(folder); });
            QStringList untranslated;
            for (const QString& text : shown)
                if (english.contains(text) && !isNeutral(text))
                    untranslated << text;
            // A QSet has no fixed order; sorting keeps the failure message the same from run to
            // run.
            untranslated.sort();
            EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(QStringLiteral(" | ")).toStdString();
        }
    }
    // The language is shared by the whole program, so it is put back for the tests that follow.
    testsupport::useEnglishTexts();
}

} // namespace

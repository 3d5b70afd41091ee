#pragma once

#include "records/IbiDataElement.h"

#include <QString>
#include <cstdint>

class DBApi;
class QCheckBox;
class QProgressBar;
class THVMButton;
class THVMGroupBox;
class THVMLabel;
namespace vcl {
class Form;
}

// Recorder reading: what the reader windows of both generations do alike. Both have the same
// controls under the same names and keep the same options.
namespace reading {

// The controls of a reader window's two views: the progress text and bar, or the list.
struct ReaderViewControls {
    vcl::Form* window = nullptr;
    THVMLabel* progressText = nullptr;
    QProgressBar* progressBar = nullptr;
    THVMGroupBox* measurements = nullptr;
    THVMGroupBox* options = nullptr;
    THVMButton* ok = nullptr;
    THVMButton* cancel = nullptr;

    // Shows one view, sizes the window to it and centres it; the progress text changes only when
    // an identifier is given.
    void showList() const;
    void showProgress(const QString& progressTextId = {}) const;
    // Every control on or off, except the window, the progress text and bar.
    void enable(bool enabled) const;
};

// The automatic mode and the time-zone box as the user left them; the time-zone box is set
// without running its handler.
void loadReaderChoices(DBApi& options, QCheckBox& automatic, QCheckBox& syncTimeZone);
// Stores both as they are now; a value already stored as it is now is not written again.
void storeReaderChoices(DBApi& options, const QCheckBox& automatic, const QCheckBox& syncTimeZone);

// After listing: the too-short warning when every start is valid, else the start-time warning,
// each unless the user asked not to see it again.
void showListingWarnings(vcl::Form& window, DBApi& options, bool allValid, bool hasTooShort);

// The backups of an online read are wanted.
bool backupsWanted(DBApi& options);

// The program's rules and places the reader windows use.
int systemStandardBias();
bool programValidStart(TDateTime start);
QString programBackupFolder(const QString& userName, std::int64_t userId);

} // namespace reading

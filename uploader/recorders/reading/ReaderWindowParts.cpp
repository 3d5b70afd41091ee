/*
 * Holds what the reader windows share: switching between list and progress view, keeping the
 * user's choices in the options store, and showing warnings after listing. The view functions act
 * on controls the window supplies, and use its pointers unchecked, so all of them must be set
 * first. The choices are loaded and stored under the same keys, and the small functions at the end
 * forward to program-wide rules and folders.
 */
#include "recorders/reading/ReaderWindowParts.h"

#include "platform/core/TimeZoneCatalog.h"
#include "platform/vcl/Form.h"
#include "recorders/reading/ReaderBoxes.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/options/DBApi.h"

#include <QProgressBar>
#include <QSignalBlocker>
#include <QTimeZone>

namespace reading {

namespace {

const QString automaticKey = QStringLiteral("LoadAndDeleteMeasurementsAutomatically");
const QString syncTimeZoneKey = QStringLiteral("SyncHartWatchTimeZone");
const QString tooShortWarningKey = QStringLiteral("ShowTooShortMeasurementWarning");
const QString startTimeWarningKey = QStringLiteral("ShowMeasurementStartTimeWarning");
const QString exportKey = QStringLiteral("ExportRRFiles");

} // namespace

void ReaderViewControls::showList() const {
    measurements->setVisible(true);
    options->setVisible(true);
    ok->setVisible(true);
    cancel->setVisible(true);
    progressText->setVisible(false);
    progressBar->setVisible(false);
    // QRect::right() is the last column inside the button, so right() + 9 leaves 8 pixels beside
    // it: with right() at 400 the width is 409 and columns 401 to 408 stay free. Controls reaching
    // further than the cancel button would be cut off.
    window->setClientSize(cancel->geometry().right() + 9, cancel->geometry().bottom() + 10);
    window->centerOnScreen();
}

void ReaderViewControls::showProgress(const QString& progressTextId) const {
    measurements->setVisible(false);
    options->setVisible(false);
    ok->setVisible(false);
    cancel->setVisible(false);
    progressText->setVisible(true);
    progressBar->setVisible(true);
    if (!progressTextId.isEmpty()) {
        progressText->TextIdentifier = progressTextId;
        progressText->updateCaption();
    }
    window->setClientSize(progressBar->geometry().right() + 17, progressBar->geometry().bottom() + 17);
    window->centerOnScreen();
}

void ReaderViewControls::enable(bool enabled) const {
    TCommon::setControlsEnabled(window, enabled);
    // Qt disables the children of a disabled widget, so the window has to be enabled again before
    // the progress text and bar can be.
    window->setEnabled(true);
    progressText->setEnabled(true);
    progressBar->setEnabled(true);
}

void loadReaderChoices(DBApi& options, QCheckBox& automatic, QCheckBox& syncTimeZone) {
    automatic.setChecked(options.getBool(automaticKey, false));
    const QSignalBlocker detached(&syncTimeZone);
    syncTimeZone.setChecked(options.getBool(syncTimeZoneKey, false));
}

void storeReaderChoices(DBApi& options, const QCheckBox& automatic, const QCheckBox& syncTimeZone) {
    // A write commits to disk and holds the closing window; most closes change nothing.
    const auto store = [&options](const QString& key, bool value) {
        const QString text = value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        // Compares the stored text, not a bool read with a default, so a key that was never stored
        // is written even when the box is unticked.
        if (options.getString(key, QString()) != text)
            options.setBool(key, value);
    };
    store(syncTimeZoneKey, syncTimeZone.isChecked());
    store(automaticKey, automatic.isChecked());
}

void showListingWarnings(vcl::Form& window, DBApi& options, bool allValid, bool hasTooShort) {
    // An invalid start takes precedence: the too-short warning is then not shown, even if it would
    // apply.
    if (allValid) {
        if (hasTooShort && options.getBool(tooShortWarningKey, true))
            options.setBool(tooShortWarningKey,
                            !warningWithOption(&window, QStringLiteral("form_dezuriv_reader_text13")));
    } else if (options.getBool(startTimeWarningKey, true)) {
        // The ticked box means "do not show again", so its negation is stored; leaving it unticked
        // stores true and the warning returns next time.
        options.setBool(startTimeWarningKey,
                        !warningWithOption(&window, QStringLiteral("form_dezuriv_reader_text16")));
    }
}

bool backupsWanted(DBApi& options) {
    // Without a stored choice, backups count as wanted.
    return options.getBool(exportKey, true);
}

int systemStandardBias() {
    return timezonecatalog::standardBias(QTimeZone::systemTimeZone());
}

bool programValidStart(TDateTime start) {
    return common().isValidStartTime(start);
}

QString programBackupFolder(const QString& userName, std::int64_t userId) {
    return common().getUserBackupDir(userName, userId);
}

} // namespace reading

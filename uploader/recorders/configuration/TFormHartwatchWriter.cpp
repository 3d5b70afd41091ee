/*
 * Runs one write or erase on a worker thread while a modal window blocks the user. FormShow copies
 * the request into a new worker and starts it, a timer polls for its end, and the results are
 * stored before the window closes itself. The running timer doubles as the sign that work is in
 * progress.
 */
#include "recorders/configuration/TFormHartwatchWriter.h"

#include "platform/vcl/Design.h"
#include "platform/vcl/Timer.h"
#include "recorders/configuration/ConfigurationTexts.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QProgressBar>

TFormHartwatchWriter* FormHartwatchWriter = nullptr;

TFormHartwatchWriter::TFormHartwatchWriter(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormHartwatchWriter"));
    setCloseBox(false);
    setCursor(Qt::WaitCursor);
    setClientSize(300, 84);

    LabelText = vcl::create<THVMLabel>(this, "LabelText", {10, 10, 280, 34});
    LabelText->setWordWrap(true);
    ProgressBar = vcl::create<QProgressBar>(this, "ProgressBar", {10, 52, 280, 18});
    // An empty range makes Qt show a busy indicator instead of a percentage.
    ProgressBar->setRange(0, 0);
    ProgressBar->setTextVisible(false);

    ProgressTimer = vcl::named(new vcl::Timer(this, 100), "ProgressTimer");
    ProgressTimer->OnTimer = [this](QObject*) { ProgressTimerTimer(); };
}

TFormHartwatchWriter::~TFormHartwatchWriter() = default;

// The label keeps the identifier, so a language switch relabels it.
void TFormHartwatchWriter::setTextId(const QString& identifier) {
    LabelText->TextIdentifier = identifier;
    LabelText->updateCaption();
}

void TFormHartwatchWriter::FormShow() {
    setWindowTitle(localizedText(recorderconf::windowTitleId));
    // Clears the results of the previous run, since the same window is reused.
    success = false;
    wrongRecorder = false;
    worker_.reset(new THartwatchReaderWriter);
    worker_->reader = reader;
    worker_->settings = settings;
    worker_->write = write;
    worker_->erase = erase;
    worker_->expectedSerial = expectedSerial;
    worker_->start();
    ProgressTimer->setEnabled(true);
}

void TFormHartwatchWriter::ProgressTimerTimer() {
    if (!worker_ || !worker_->finished())
        return;
    // Must come before the message box and close(): FormCloseQuery refuses while the timer is
    // enabled, and the box's own event loop could otherwise deliver another tick here.
    ProgressTimer->setEnabled(false);
    // A run that ended in an exception has not written what it should.
    success = worker_->state() == vcl::Thread::Done && worker_->result;
    wrongRecorder = worker_->wrongRecorder;
    if (!success && !wrongRecorder)
        showMessageBox(QStringLiteral("form_hartwatch_reader_text7"), recorderconf::windowTitleId,
                       DialogIcon::Warning, true);
    close();
}

bool TFormHartwatchWriter::FormCloseQuery() {
    return !ProgressTimer->enabled();
}

// Drops the request so that it cannot carry over to the next showing; success and wrongRecorder
// stay for the caller.
void TFormHartwatchWriter::FormClose() {
    write = false;
    erase = false;
    expectedSerial.clear();
    reader = nullptr;
    worker_.reset();
}

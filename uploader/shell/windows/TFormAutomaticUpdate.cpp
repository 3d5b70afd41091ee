/*
 * Offers an update, downloads the installer into memory, saves it and lets the user open it. The
 * left button starts the download and, once savedPath_ is set, opens the saved file instead.
 * Worker reports arrive on the user-interface thread and count only while downloading_ is true and
 * their number is the current one. A failed or cancelled download closes the window. Callers set
 * the address before showing the window and read updated after it closes. The worker writes into
 * stream_, so it has to be gone before the buffer is cleared or reused.
 */
#include "shell/windows/TFormAutomaticUpdate.h"

#include "platform/core/ProgramFolders.h"
#include "platform/core/ShellOpener.h"
#include "platform/vcl/Timer.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"
#include "shell/windows/InstallerFile.h"
#include "shell/windows/OptionsAccess.h"
#include "shell/windows/ProductPicture.h"
#include "shell/windows/TDownloadThread.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QStatusBar>

TFormAutomaticUpdate* FormAutomaticUpdate = nullptr;

namespace {} // namespace

TFormAutomaticUpdate::TFormAutomaticUpdate(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormAutomaticUpdate"));
    useDesignedFont(8);
    setClientSize(415, 336);

    ImageProduct = new QLabel(this);
    ImageProduct->setGeometry(6, 6, 403, 266);
    ImageProduct->setFrameShape(QFrame::StyledPanel);
    ImageProduct->setPixmap(productPicture(QSize(401, 264)));

    HVMButtonLeft = new THVMButton(this);
    HVMButtonLeft->setGeometry(32, 280, 155, 25);
    HVMButtonLeft->hide();
    HVMButtonLeft->OnClick = [this](QObject*) { HVMButtonLeftClick(); };

    HVMButtonCancel = new THVMButton(this);
    HVMButtonCancel->setGeometry(168, 280, 75, 25);
    HVMButtonCancel->hide();
    HVMButtonCancel->OnClick = [this](QObject*) { HVMButtonCancelClick(); };

    HVMButtonRight = new THVMButton(this);
    HVMButtonRight->setGeometry(216, 280, 161, 25);
    HVMButtonRight->hide();
    HVMButtonRight->OnClick = [this](QObject*) { HVMButtonRightClick(); };

    StatusBar = new QStatusBar(this);
    StatusBar->setGeometry(0, 312, 415, 24);
    StatusBar->setSizeGripEnabled(false);
    HVMLabelStatus = new THVMLabel(StatusBar);
    StatusBar->addWidget(HVMLabelStatus, 1);
    ProgressBar = new QProgressBar(StatusBar);
    ProgressBar->setFixedSize(254, 20);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    StatusBar->addPermanentWidget(ProgressBar);
    ProgressBar->hide();

    TimerDownload = new vcl::Timer(this);
    TimerDownload->OnTimer = [this](QObject*) { TimerDownloadTimer(); };
}

// The worker holds a pointer to stream_ and uses this form as its context, so it is ended before
// the members go.
TFormAutomaticUpdate::~TFormAutomaticUpdate() {
    stopDownload();
}

void TFormAutomaticUpdate::setEnvironment(Environment environment) {
    environment_ = std::move(environment);
}

// Splits at the last slash: "a/b/setup.exe" gives the base "a/b" and the name "setup.exe". Without
// a slash the whole text becomes the name and the base stays empty.
void TFormAutomaticUpdate::setUpdateUrl(const QString& url) {
    const qsizetype slash = url.lastIndexOf(u'/');
    baseAddress_ = slash < 0 ? QString() : url.left(slash);
    fileName_ = slash < 0 ? url : url.mid(slash + 1);
}

QString TFormAutomaticUpdate::downloadAddress() const {
    QString address = baseAddress_ + u'/' + fileName_;
    return address.replace(u' ', QStringLiteral("%20"));
}

// With a store in the environment, the program's own options are not touched at all.
OptionsAccess& TFormAutomaticUpdate::options() const {
    return environment_.options ? *environment_.options : programOptions();
}

void TFormAutomaticUpdate::setStatus(const QString& status) {
    HVMLabelStatus->setText(status);
}

void TFormAutomaticUpdate::FormShow() {
    setWindowTitle(localizedText("form_automatic_update"));
    HVMButtonCancel->setText(localizedText("gen_button_cancel"));
    const QString folder =
        environment_.saveFolder.isEmpty() ? programfolders::runTempDir() : environment_.saveFolder;
    // Removes an installer left in the folder under the same name by an earlier run. Only a plain
    // file is removed; a folder or a symbolic link of that name stays.
    if (const QString name = installerfile::cleanFileName(fileName_); !folder.isEmpty() && !name.isEmpty()) {
        const QFileInfo leftOver(folder + u'/' + name);
        if (leftOver.isFile() && !leftOver.isSymLink())
            QFile::remove(leftOver.filePath());
    }
    // The window is reused, so each showing starts over: an old savedPath_ would make the left
    // button open the earlier file, and an old updated would tell the caller that an update was
    // started.
    savedPath_.clear();
    updated = false;
    cancelled_ = false;
    setStatus(localizedText("form_automatic_update_text1"));
    HVMButtonLeft->setText(localizedText("form_automatic_update_text2"));
    HVMButtonRight->setText(localizedText("form_automatic_update_text3"));
    HVMButtonLeft->show();
    HVMButtonRight->show();
    HVMButtonCancel->hide();
    centerOnScreen();
}

void TFormAutomaticUpdate::HVMButtonLeftClick() {
    if (!savedPath_.isEmpty()) {
        if (QFileInfo::exists(savedPath_)) {
            const auto open = environment_.openInShell ? environment_.openInShell : shellopener::open;
            open(savedPath_);
        }
        updated = true;
        close();
        return;
    }
    if (!fileName_.isEmpty())
        startDownload();
}

void TFormAutomaticUpdate::startDownload() {
    const QString address = downloadAddress();
    const QString serviceAddress =
        options().getString(QStringLiteral("NewServiceEndpointURL"), TCommon::getDefaultServiceEndpoint());
    // Both refusals come before any control changes and before a thread exists, so
    // refuseDownload() has nothing to undo.
    if (const auto refusal = installerfile::refuseAddress(address, serviceAddress))
        return refuseDownload(*refusal);
    // The same cleaned name is used for saving later, so an unusable one is refused before
    // anything is fetched.
    if (installerfile::cleanFileName(fileName_).isEmpty())
        return refuseDownload(QStringLiteral("The update's file name cannot be used."));

    HVMButtonLeft->hide();
    HVMButtonRight->hide();
    HVMButtonCancel->setText(localizedText("gen_button_cancel"));
    HVMButtonCancel->show();
    ProgressBar->setValue(0);
    ProgressBar->show();

    // An earlier worker could still be writing into stream_, so it is stopped before the buffer is
    // emptied.
    stopDownload();
    stream_.clear();
    // Each download's callbacks keep their own number. If download 2 starts while a report of
    // download 1 is still queued, 1 no longer equals downloadNumber_.
    const int number = ++downloadNumber_;
    download_.reset(new TDownloadThread(this));
    const QString proxyAddress = options().getString(QStringLiteral("ProxyAddress"), QString());
    const QString proxyPort = options().getString(QStringLiteral("ProxyPort"), QString());
    // The proxy is used only with an address and a whole number as port; otherwise the worker gets
    // no proxy settings from here.
    if (!proxyAddress.isEmpty() && TCommon::isInteger(proxyPort))
        download_->setProxy(proxyAddress, proxyPort.toInt(),
                            options().getString(QStringLiteral("ProxyUsername"), QString()),
                            options().getString(QStringLiteral("ProxyPassword"), QString()));
    // Zero or less leaves the limit that the download sets itself.
    if (environment_.maxDownloadBytes > 0)
        download_->setMaxBytes(environment_.maxDownloadBytes);
    download_->setUrl(address);
    download_->setTargetStream(&stream_);
    // Reports of an earlier, abandoned download are dropped.
    download_->OnProgress = [this, number](int percent) {
        if (number == downloadNumber_ && downloading_)
            onDownloadProgress(percent);
    };
    download_->OnComplete = [this, number](const QString& message, bool error) {
        if (number == downloadNumber_ && downloading_)
            onDownloadComplete(message, error);
    };
    // Set before the start, because the callbacks ignore reports while it is false.
    downloading_ = true;
    download_->start();
    TimerDownload->setEnabled(true);
}

void TFormAutomaticUpdate::refuseDownload(const QString& reason) {
    setStatus(localizedText("form_automatic_update_text9"));
    TFormHVMDialog box(this);
    box.setTitle(windowTitle());
    box.setMessageId(QStringLiteral("form_automatic_update_text9"));
    box.setMessage(reason);
    box.setIcon(DialogIcon::Warning);
    box.setButtons(DialogButtons::Ok);
    box.showModal();
    close();
}

void TFormAutomaticUpdate::HVMButtonRightClick() {
    updated = false;
    close();
}

void TFormAutomaticUpdate::HVMButtonCancelClick() {
    // Cancelling does not close the window itself: the aborted run reports an error and
    // failDownload() closes it. That report is posted to this thread, so it runs after this
    // handler and finds cancelled_ already set.
    if (download_)
        download_->abort();
    cancelled_ = true;
}

// Limits the silence, not the total time: with a limit of 60000 ms, a transfer is aborted once
// 60001 ms have passed since its last activity, while a slow one that keeps moving goes on.
// cancelled_ stays false here, so the user is still asked what to do.
void TFormAutomaticUpdate::TimerDownloadTimer() {
    if (download_ && HttpsDownload::nowMs() - download_->lastActivityMs() > environment_.stallLimitMs)
        download_->abort();
}

void TFormAutomaticUpdate::onDownloadProgress(int percent) {
    setStatus(localizedText("form_automatic_update_text8") + u' ' + QString::number(percent) + u'%');
    ProgressBar->setValue(percent);
}

void TFormAutomaticUpdate::onDownloadComplete(const QString&, bool error) {
    TimerDownload->setEnabled(false);
    // Cleared before anything can close the window; otherwise stopDownload() would take the
    // finished download for a running one and mark it as cancelled.
    downloading_ = false;
    if (error)
        return failDownload();
    QString saveError;
    const QString folder =
        environment_.saveFolder.isEmpty() ? programfolders::runTempDir() : environment_.saveFolder;
    const auto saved =
        installerfile::save(folder, installerfile::cleanFileName(fileName_), stream_, saveError);
    stream_.clear();
    // A file that cannot be saved is handled like a failed transfer.
    if (!saved)
        return failDownload();
    savedPath_ = *saved;
    setStatus(localizedText("form_automatic_update_text4"));
    HVMButtonLeft->setText(localizedText("form_automatic_update_text5"));
    HVMButtonRight->setText(localizedText("form_automatic_update_text6"));
    HVMButtonLeft->show();
    HVMButtonRight->show();
    HVMButtonCancel->hide();
}

void TFormAutomaticUpdate::failDownload() {
    stream_.clear();
    setStatus(localizedText("form_automatic_update_text9"));
    // After the user's own cancel there is no question. Otherwise Yes hands the download address
    // to the shell and counts as a started update, so the caller ends the program just as after
    // opening the installer.
    if (!cancelled_) {
        TFormHVMDialog question(this);
        question.setButtons(DialogButtons::YesNo);
        question.setIcon(DialogIcon::Warning);
        question.setTitle(windowTitle());
        question.setMessageId(QStringLiteral("form_automatic_update_text11"));
        question.showModal();
        if (question.result == vcl::mrYes) {
            const auto open = environment_.openInShell ? environment_.openInShell : shellopener::open;
            open(downloadAddress());
            updated = true;
        }
    }
    close();
}

// Ends a running download without calling back; the thread is gone afterwards.
void TFormAutomaticUpdate::stopDownload() {
    TimerDownload->setEnabled(false);
    if (downloading_)
        cancelled_ = true;
    // From here on, reports already queued for this form are ignored.
    downloading_ = false;
    if (download_)
        download_->abort();
    // Freeing the worker waits for its run to end; the abort above keeps that wait short.
    download_.reset();
}

// Runs for every way of closing, also in the middle of a download. The buffer is emptied only once
// the worker that writes into it is gone.
void TFormAutomaticUpdate::FormClose() {
    stopDownload();
    stream_.clear();
}

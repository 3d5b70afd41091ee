#pragma once

#include "platform/vcl/Form.h"
#include "platform/vcl/Thread.h"

#include <QByteArray>
#include <functional>

class OptionsAccess;
class QLabel;
class QProgressBar;
class QStatusBar;
class TDownloadThread;
class THVMButton;
class THVMLabel;
namespace vcl {
class Timer;
}

// Offers the installer of a newer version, downloads it with a progress bar and, when the user
// presses Install, hands the saved file to the desktop. The installer is fetched only over https
// from the analysis service's host, kept in memory up to a size cap, then saved under a cleaned
// name in the program's private temporary folder with mode 0600. Closing the window during a
// download cancels it.
class TFormAutomaticUpdate : public vcl::Form {
    Q_OBJECT

public:
    // What the window reaches outside itself; tests replace any of it.
    struct Environment {
        // Proxy options and the service address (the program's options by default).
        OptionsAccess* options = nullptr;
        // Hands a file or a web address to the desktop (shellopener::open by default).
        std::function<bool(const QString&)> openInShell;
        // Where the installer is saved (the private run folder by default).
        QString saveFolder;
        qint64 maxDownloadBytes = 0; // 0: the downloader's default cap
        int stallLimitMs = 5000;
    };

    explicit TFormAutomaticUpdate(QWidget* owner = nullptr);
    ~TFormAutomaticUpdate() override;

    void setEnvironment(Environment environment);

    // Splits the installer address at its last "/" into the base address and the file name.
    void setUpdateUrl(const QString& url);

    // The installer or the download page was opened.
    bool updated = false;

    void onDownloadProgress(int percent);
    void onDownloadComplete(const QString& message, bool error);

    QLabel* ImageProduct;
    THVMButton* HVMButtonLeft;
    THVMButton* HVMButtonCancel;
    THVMButton* HVMButtonRight;
    QStatusBar* StatusBar;
    THVMLabel* HVMLabelStatus;
    QProgressBar* ProgressBar;
    vcl::Timer* TimerDownload;

    // What the window holds, for tests.
    QString savedPath() const { return savedPath_; }
    bool downloading() const { return downloading_; }
    // The base address, "/" and the file name, blanks written as %20.
    QString downloadAddress() const;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void HVMButtonLeftClick();
    void HVMButtonRightClick();
    void HVMButtonCancelClick();
    void TimerDownloadTimer();
    void startDownload();
    void refuseDownload(const QString& reason);
    void failDownload();
    void stopDownload();
    OptionsAccess& options() const;
    void setStatus(const QString& text);

    Environment environment_;
    QString baseAddress_;
    QString fileName_;
    QString savedPath_;
    QByteArray stream_;
    vcl::ThreadPtr<TDownloadThread> download_;
    int downloadNumber_ = 0;
    bool downloading_ = false;
    bool cancelled_ = false;
};

// The program's one update window, created at start-up.
extern TFormAutomaticUpdate* FormAutomaticUpdate;

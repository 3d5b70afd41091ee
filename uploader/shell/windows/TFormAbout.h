#pragma once

#include "platform/vcl/Form.h"

#include <functional>

class QLabel;
class TFormAutomaticUpdate;
class THVMBitBtn;
class VersionCheck;

// The about box: the program's version and copyright over the product picture, and the check for
// a newer version, which hands an offered update to the update window. When the update was
// started, or the version is unsupported and the user declined it, the program ends.
class TFormAbout : public vcl::Form {
    Q_OBJECT

public:
    // What the about box calls outside itself; the main window sets it when it creates the box.
    struct Services {
        VersionCheck* versionCheck = nullptr;
        // The update window (FormAutomaticUpdate when null).
        TFormAutomaticUpdate* updateWindow = nullptr;
        std::function<void()> showWebServiceErrorMessage;
        std::function<void()> showUpdateRequiredMessage;
        // Closes the main window, which ends the program.
        std::function<void()> closeMainWindow;
    };

    explicit TFormAbout(QWidget* owner = nullptr);

    void setServices(Services services);

    void onCheckVersionSucceed();
    void onCheckVersionFailed();

    // The last check's answer.
    QString status() const { return status_; }
    QString updateAddress() const { return updateAddress_; }

    QLabel* ImageProduct;
    QLabel* LabelCopyright;
    QLabel* LabelVersion;
    THVMBitBtn* ButtonOK;
    THVMBitBtn* ButtonCheckVersion;

protected:
    void FormShow() override;

private:
    void ButtonCheckVersionClick();
    void endProgram();

    Services services_;
    const QString applicationName_;
    const QString version_;
    QString status_;
    QString updateAddress_;
};

// The program's one about box, created at start-up.
extern TFormAbout* FormAbout;

/*
 * Shows the version box and leads the user from a version check to the update window and, where
 * needed, to the end of the program. The button starts the check, which gets pointers to status_
 * and updateAddress_ and two callbacks; the success callback then decides from status_ what
 * follows. The services must be set before the button can do anything, and each one that is left
 * out simply skips its step.
 */
#include "shell/windows/TFormAbout.h"

#include "platform/vcl/Design.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"
#include "shell/windows/ProductPicture.h"
#include "shell/windows/TFormAutomaticUpdate.h"
#include "shell/windows/VersionCheck.h"

#include <QLabel>
#include <algorithm>

TFormAbout* FormAbout = nullptr;

namespace {

// Compared with the check's answer exactly, upper and lower case included.
const QString outOfDate = QStringLiteral("OutOfDate");
const QString unsupported = QStringLiteral("Unsupported");

} // namespace

TFormAbout::TFormAbout(QWidget* owner)
    : vcl::Form(owner), applicationName_(TCommon::getApplicationName()),
      version_(TCommon::getVersionInfo(QStringLiteral("FileVersion"))) {
    setObjectName(QStringLiteral("FormAbout"));
    useDesignedFont(8, QStringLiteral("Tahoma"));
    setClientSize(401, 233);

    ImageProduct = vcl::create<QLabel>(this, "ImageProduct", {0, 0, 401, 202});
    ImageProduct->setPixmap(productPicture(QSize(401, 202)));

    // A line above the version: the copyright text is longer in this platform's fonts than designed.
    LabelCopyright = productPictureCaption(this, "LabelCopyright", {10, 156, 380, 17}, Qt::AlignLeft);
    LabelVersion = productPictureCaption(this, "LabelVersion", {220, 176, 170, 17}, Qt::AlignRight);

    ButtonOK = vcl::create<THVMBitBtn>(this, "ButtonOK", {326, 208, 75, 25}, QStringLiteral("gen_button_ok"));
    ButtonOK->setDefault(true);
    ButtonOK->OnClick = [this](QObject*) { close(); };
    // The box only informs: Escape closes it as OK does.
    setCancelButton(ButtonOK);

    ButtonCheckVersion = vcl::create<THVMBitBtn>(this, "ButtonCheckVersion", {0, 208, 141, 25},
                                                 QStringLiteral("form_automatic_update_text12"));
    ButtonCheckVersion->OnClick = [this](QObject*) { ButtonCheckVersionClick(); };
}

void TFormAbout::setServices(Services services) {
    services_ = std::move(services);
}

// The texts are fetched at each showing and not in the constructor, so a language switched in
// between appears the next time the box opens.
void TFormAbout::FormShow() {
    TLocalizationHandler& texts = localizationHandler();
    setWindowTitle(texts.getText(QStringLiteral("form_about_title")));
    LabelVersion->setText(texts.getText(QStringLiteral("gen_version")) + u' ' + version_);
    LabelCopyright->setText(texts.getText(QStringLiteral("form_about_copyright")));
    // The caption is longer in some languages than the designed width allows.
    ButtonCheckVersion->resize(std::max(141, ButtonCheckVersion->sizeHint().width()),
                               ButtonCheckVersion->height());
    centerOnScreen();
}

void TFormAbout::ButtonCheckVersionClick() {
    if (!services_.versionCheck)
        return;
    // The check is handed the addresses of this box's own members, so the box has to stay alive
    // until one of the callbacks has run.
    services_.versionCheck->checkVersion(
        applicationName_, version_, &status_, &updateAddress_, [this] { onCheckVersionSucceed(); },
        [this] { onCheckVersionFailed(); });
}

void TFormAbout::onCheckVersionSucceed() {
    // Any other status, an empty one included, ends in the information box and never opens the
    // update window.
    if (status_ != outOfDate && status_ != unsupported) {
        TFormHVMDialog box(this);
        box.setButtons(DialogButtons::Ok);
        box.setIcon(DialogIcon::Information);
        box.setTitleId(QStringLiteral("form_automatic_update_text13"));
        box.setMessageId(QStringLiteral("form_automatic_update_text14"));
        box.showModal();
        return;
    }
    TFormAutomaticUpdate* update = services_.updateWindow ? services_.updateWindow : FormAutomaticUpdate;
    bool updated = false;
    if (update) {
        update->setUpdateUrl(updateAddress_);
        update->showModal();
        // Read only after the modal window has closed, since showing it resets the flag.
        updated = update->updated;
    }
    // A started update ends the program at once, even for an unsupported version, without the
    // message below. If the update was not started, an outdated version goes on running, while an
    // unsupported one shows the message and ends.
    if (updated)
        return endProgram();
    if (status_ == unsupported) {
        if (services_.showUpdateRequiredMessage)
            services_.showUpdateRequiredMessage();
        endProgram();
    }
}

void TFormAbout::onCheckVersionFailed() {
    if (services_.showWebServiceErrorMessage)
        services_.showWebServiceErrorMessage();
}

void TFormAbout::endProgram() {
    close();
    if (services_.closeMainWindow)
        services_.closeMainWindow();
}

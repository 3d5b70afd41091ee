/*
 * Shows a small wait window and starts the recorder search as soon as it appears. The search
 * itself belongs to selection_, which gets the reader, the dispatcher and this window as its view,
 * and acts on the window through showNoDeviceMessage() and closeWindow().
 */
#include "recorders/reading/TFormSelectDevice.h"

#include "platform/vcl/Design.h"
#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/UiDispatcher.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QProgressBar>

TFormSelectDevice* FormSelectDevice = nullptr;

namespace {

const QString caption = QStringLiteral("form_select_device_tex1");

} // namespace

TFormSelectDevice::TFormSelectDevice(QWidget* owner)
    : TFormSelectDevice(TIbiDeviceReader::global(), reading::uiThreadDispatcher(), owner) {}

// selection_ receives *this while the window is still being built, so it must not call the view
// before start().
TFormSelectDevice::TFormSelectDevice(TIbiDeviceReader& reader, reading::UiDispatcher& dispatcher,
                                     QWidget* owner)
    : vcl::Form(owner), selection_(*this, reader, dispatcher) {
    setObjectName(QStringLiteral("FormSelectDevice"));
    useDesignedFont(8, QStringLiteral("Tahoma"));
    setCursor(Qt::WaitCursor);
    setClientSize(273, 94);

    LabelText =
        vcl::create<THVMLabel>(this, "LabelText", {8, 8, 252, 50}, QStringLiteral("form_select_device_tex2"));
    LabelText->setWordWrap(true);
    LabelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ProgressBar = vcl::create<QProgressBar>(this, "ProgressBar", {8, 64, 252, 16});
    // A range of 0 to 0 runs the bar as a marquee.
    ProgressBar->setRange(0, 0);
    ProgressBar->setTextVisible(false);
}

void TFormSelectDevice::FormShow() {
    setWindowTitle(localizedText(caption));
    centerOnScreen();
    // Comes last, so that the title and the position are set before the selection can call back to
    // show a message or close the window.
    selection_.start();
}

void TFormSelectDevice::showNoDeviceMessage() {
    showMessageBox(QStringLiteral("form_main_message_no_device_found"), caption, DialogIcon::Information,
                   true);
}

void TFormSelectDevice::closeWindow() {
    close();
}

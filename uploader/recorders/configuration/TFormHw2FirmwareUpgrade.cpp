/*
 * Tells the user about a firmware upgrade and opens a fixed web page when the link label is
 * clicked. The check for whether an upgrade is needed is separate from showing the window and
 * talks to the recorder through api_. The layout is redone at each showing to suit the translated
 * text.
 */
#include "recorders/configuration/TFormHw2FirmwareUpgrade.h"

#include "platform/vcl/Design.h"
#include "recorders/NewHartwatchThreads.h"
#include "recorders/configuration/NewHartwatchConfFirmware.h"
#include "recorders/configuration/NewHartwatchConfLayout.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMouseEvent>

TFormHw2FirmwareUpgrade* FormHw2FirmwareUpgrade = nullptr;

TFormHw2FirmwareUpgrade::TFormHw2FirmwareUpgrade(QWidget* owner)
    : vcl::Form(owner), api_(&hw2Driver()),
      openUrl_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("FormHw2FirmwareUpgrade"));
    setClientSize(259, 140);
    HVMLabel1 = vcl::create<THVMLabel>(this, "HVMLabel1", {8, 8, 243, 64},
                                       QStringLiteral("form_firmware_update_text2"));
    HVMLabel1->setWordWrap(true);
    HVMLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelURL = vcl::create<QLabel>(this, "LabelURL", {8, 80, 243, 17});
    LabelURL->setText(QString::fromLatin1(hw2conf::firmwareUpgradePage));
    LabelURL->setTextFormat(Qt::PlainText);
    LabelURL->setCursor(Qt::PointingHandCursor);
    QFont linkFont = LabelURL->font();
    linkFont.setUnderline(true);
    LabelURL->setFont(linkFont);
    QPalette palette = LabelURL->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    LabelURL->setPalette(palette);
    // QLabel has no click signal for plain text, so clicks are caught in eventFilter.
    LabelURL->installEventFilter(this);
    ButtonOK = vcl::create<THVMButton>(this, "ButtonOK", {92, 107, 75, 25}, QStringLiteral("gen_button_ok"));
    ButtonOK->setDefault(true);
    ButtonOK->OnClick = [this](QObject*) { close(); };
    setCancelButton(ButtonOK);
}

// Uses a reader that lives only for this call. The callback processes pending events, so other
// handlers of the program may run before this returns.
bool TFormHw2FirmwareUpgrade::isUpgradeNeeded() const {
    TNewHartwatchReader reader(*api_);
    return hw2conf::isUpgradeNeeded(reader, [] { QCoreApplication::processEvents(); });
}

void TFormHw2FirmwareUpgrade::FormShow() {
    setWindowTitle(localizedText("form_firmware_update_text1"));
    hw2conf::widenToText(HVMLabel1);
    hw2conf::widenToText(LabelURL);
    // Each control is placed below the one above it, so the heights must be settled from top to
    // bottom.
    LabelURL->move(LabelURL->x(), HVMLabel1->y() + HVMLabel1->height() + 8);
    ButtonOK->move(ButtonOK->x(), LabelURL->y() + LabelURL->height() + 10);
    hw2conf::growToChildren(this);
    // Centred only now because growToChildren may have widened the window; at the designed width
    // of 259 a button of 75 lands at 92.
    ButtonOK->move((clientWidth() - ButtonOK->width()) / 2, ButtonOK->y());
    centerOnScreen();
}

// Opens the page on release of the left button and consumes that event; everything else goes on to
// the base class.
bool TFormHw2FirmwareUpgrade::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabelURL && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        LabelURLClick();
        return true;
    }
    return vcl::Form::eventFilter(watched, event);
}

void TFormHw2FirmwareUpgrade::LabelURLClick() {
    // The fixed page, never the label's text: nothing else may choose what is opened.
    openUrl_(QUrl(QString::fromLatin1(hw2conf::firmwareUpgradePage)));
}

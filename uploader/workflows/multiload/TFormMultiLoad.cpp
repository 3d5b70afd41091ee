/*
 * Builds the progress window of the online run, with a label for recorder information, one overall
 * bar and an abort button. Before positions are shown, prepareBars has to set the bar's range;
 * showOverallProgress then moves it. The run itself is left to the base class, which is told the
 * online mode.
 */
#include "workflows/multiload/TFormMultiLoad.h"

#include "platform/vcl/Design.h"
#include "shell/controls/LocalizedControls.h"
#include "workflows/multiload/WindowGrowth.h"

#include <QProgressBar>

TFormMultiLoad* FormMultiLoad = nullptr;

TFormMultiLoad::TFormMultiLoad(QWidget* owner) : LoadProgressWindow(multiload::LoadMode::Online, owner) {
    setObjectName(QStringLiteral("FormMultiLoad"));
    setClientSize(400, 200);
    setCursor(Qt::WaitCursor);
    GroupBoxPreparation = vcl::create<THVMGroupBox>(this, "GroupBoxPreparation", {8, 8, 384, 150},
                                                    QStringLiteral("form_multi_device_upload_text25"));
    HVMLabel1 = vcl::create<THVMLabel>(GroupBoxPreparation, "HVMLabel1", {12, 22, 360, 48},
                                       QStringLiteral("form_multi_device_upload_text26"));
    HVMLabel1->setWordWrap(true);
    LabelDeviceInfo = vcl::create<QLabel>(GroupBoxPreparation, "LabelDeviceInfo", {12, 76, 360, 17});
    HVMLabel3 = vcl::create<THVMLabel>(GroupBoxPreparation, "HVMLabel3", {12, 100, 360, 17},
                                       QStringLiteral("form_multi_device_upload_text39"));
    ProgressBar = vcl::create<QProgressBar>(GroupBoxPreparation, "ProgressBar", {12, 120, 360, 17});
    ProgressBar->setTextVisible(false);
    ButtonAbort =
        vcl::create<THVMBitBtn>(this, "ButtonAbort", {317, 166, 75, 25}, QStringLiteral("gen_button_abort"));
}

void TFormMultiLoad::prepareBars(int itemCount) {
    // Positions count from 1, and the upper end is at least 1 even for no items. With 5 items the
    // range is 1 to 5, so position 1 shows an empty bar and position 3 half.
    ProgressBar->setRange(1, std::max(1, itemCount));
    ProgressBar->setValue(1);
    multiload::fitToTexts(this, GroupBoxPreparation, ButtonAbort);
}

void TFormMultiLoad::showOverallProgress(int position) {
    // QProgressBar ignores a value outside the range set in prepareBars.
    ProgressBar->setValue(position);
}

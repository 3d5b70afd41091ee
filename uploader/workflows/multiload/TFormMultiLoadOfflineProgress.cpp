/*
 * Shows how far an offline run has come: two coloured step marks, a bar for the current step and a
 * bar for all recorders. The run calls prepareBars with the number of recorders, which sets the
 * ranges the later progress calls rely on and resets the marks. After that each show method
 * changes one part of the window. The marks are kept in marks_ as well as painted, so stepMark can
 * answer without looking at the pictures.
 */
#include "workflows/multiload/TFormMultiLoadOfflineProgress.h"

#include "platform/vcl/Design.h"
#include "shell/controls/LocalizedControls.h"
#include "workflows/multiload/WindowGrowth.h"

#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

using multiload::LoadStep;
using multiload::StepMark;

TFormMultiLoadOfflineProgress* FormMultiLoadOfflineProgress = nullptr;

namespace {

// Green for done, yellow for pending, red for failed.
QPixmap markImage(StepMark mark) {
    // Red is the fallback: a mark that is neither Done nor Pending is painted as failed.
    const QColor colour = mark == StepMark::Done      ? QColor(40, 170, 60)
                          : mark == StepMark::Pending ? QColor(235, 190, 30)
                                                      : QColor(210, 40, 40);
    QPixmap image(16, 16);
    // A new QPixmap has undefined content; without this the corners around the circle could show
    // rubbish.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker());
    painter.drawEllipse(1, 1, 14, 14);
    return image;
}

} // namespace

TFormMultiLoadOfflineProgress::TFormMultiLoadOfflineProgress(QWidget* owner)
    : LoadProgressWindow(multiload::LoadMode::Offline, owner) {
    setObjectName(QStringLiteral("FormMultiLoadOfflineProgress"));
    setClientSize(400, 290);
    GroupBoxProgress = vcl::create<THVMGroupBox>(this, "GroupBoxProgress", {8, 8, 384, 240},
                                                 QStringLiteral("form_multi_offline_text7"));
    // The wait cursor covers the group box alone. The abort button belongs to the window, so it
    // keeps a normal cursor and still looks clickable.
    GroupBoxProgress->setCursor(Qt::WaitCursor);
    HVMLabel1 = vcl::create<THVMLabel>(GroupBoxProgress, "HVMLabel1", {12, 22, 360, 48},
                                       QStringLiteral("form_multi_device_upload_text26"));
    HVMLabel1->setWordWrap(true);
    LabelDeviceInfo = vcl::create<QLabel>(GroupBoxProgress, "LabelDeviceInfo", {12, 76, 360, 17});
    ImageLoadFromDevice = vcl::create<QLabel>(GroupBoxProgress, "ImageLoadFromDevice", {12, 100, 20, 20});
    LabelStep1 = vcl::create<THVMLabel>(GroupBoxProgress, "LabelStep1", {38, 102, 334, 17},
                                        QStringLiteral("form_multi_device_upload_text27"));
    ImageSaveMeasurements = vcl::create<QLabel>(GroupBoxProgress, "ImageSaveMeasurements", {12, 124, 20, 20});
    LabelStep2 = vcl::create<THVMLabel>(GroupBoxProgress, "LabelStep2", {38, 126, 334, 17},
                                        QStringLiteral("form_multi_offline_text8"));
    LabelStepProgress = vcl::create<THVMLabel>(GroupBoxProgress, "LabelStepProgress", {12, 152, 360, 17},
                                               QStringLiteral("form_multi_device_upload_text38"));
    ProgressBarStep = vcl::create<QProgressBar>(GroupBoxProgress, "ProgressBarStep", {12, 170, 360, 17});
    LabelOverallProgress =
        vcl::create<THVMLabel>(GroupBoxProgress, "LabelOverallProgress", {12, 194, 360, 17},
                               QStringLiteral("form_multi_device_upload_text39"));
    ProgressBarOverall =
        vcl::create<QProgressBar>(GroupBoxProgress, "ProgressBarOverall", {12, 212, 360, 17});
    for (QProgressBar* bar : {ProgressBarStep, ProgressBarOverall})
        bar->setTextVisible(false);
    ButtonAbort =
        vcl::create<THVMBitBtn>(this, "ButtonAbort", {317, 256, 75, 25}, QStringLiteral("gen_button_abort"));
}

void TFormMultiLoadOfflineProgress::prepareBars(int itemCount) {
    ProgressBarStep->setRange(1, 100);
    ProgressBarStep->setValue(1);
    // Two positions per recorder, one for reading and one for saving, above the start value 1. Two
    // recorders give the range 1 to 5, three give 1 to 7.
    ProgressBarOverall->setRange(1, 1 + 2 * itemCount);
    ProgressBarOverall->setValue(1);
    // The marks of an earlier run in this window would otherwise stay until the first step
    // reports.
    showStepMark(LoadStep::Read, StepMark::Pending);
    showStepMark(LoadStep::Save, StepMark::Pending);
    multiload::fitToTexts(this, GroupBoxProgress, ButtonAbort);
}

StepMark TFormMultiLoadOfflineProgress::stepMark(LoadStep step) const {
    // Index 0 is the read step and 1 stands for any other; showStepMark must use the same mapping.
    return marks_[step == LoadStep::Read ? 0 : 1];
}

void TFormMultiLoadOfflineProgress::showOverallProgress(int position) {
    ProgressBarOverall->setValue(position);
}

void TFormMultiLoadOfflineProgress::showStepProgress(double percent) {
    // QProgressBar ignores a value outside its range, here 1 to 100. Without the lower bound a new
    // step's 0 percent would leave the bar where the last step ended. Fractions are cut: 57.9
    // shows 57 and 0.4 shows 1.
    ProgressBarStep->setValue(std::max(1, int(percent)));
}

void TFormMultiLoadOfflineProgress::showStepMark(LoadStep step, StepMark mark) {
    marks_[step == LoadStep::Read ? 0 : 1] = mark;
    QLabel* image = step == LoadStep::Read ? ImageLoadFromDevice : ImageSaveMeasurements;
    image->setPixmap(markImage(mark));
}

#pragma once

#include "workflows/multiload/LoadProgressWindow.h"

class QProgressBar;
class THVMGroupBox;
class THVMLabel;

// Loading several recorders at once: the offline run's progress window. For each recorder it
// reads the chosen logs and writes them as files into the row's folder; it never erases and never
// contacts the service.
class TFormMultiLoadOfflineProgress : public LoadProgressWindow {
    Q_OBJECT

public:
    using MultiUploadItem = RecorderLoadItem;

    explicit TFormMultiLoadOfflineProgress(QWidget* owner = nullptr);

    THVMGroupBox* GroupBoxProgress;
    THVMLabel* HVMLabel1;
    THVMLabel* LabelStep1;
    QLabel* ImageLoadFromDevice;
    THVMLabel* LabelStep2;
    QLabel* ImageSaveMeasurements;
    THVMLabel* LabelStepProgress;
    QProgressBar* ProgressBarStep;
    THVMLabel* LabelOverallProgress;
    QProgressBar* ProgressBarOverall;

    // The mark a step shows now.
    multiload::StepMark stepMark(multiload::LoadStep step) const;

protected:
    void showOverallProgress(int position) override;
    void showStepProgress(double percent) override;
    void showStepMark(multiload::LoadStep step, multiload::StepMark mark) override;
    QString captionId() const override { return QStringLiteral("form_multi_offline_text8"); }
    void prepareBars(int itemCount) override;

private:
    multiload::StepMark marks_[2] = {multiload::StepMark::Pending, multiload::StepMark::Pending};
};

extern TFormMultiLoadOfflineProgress* FormMultiLoadOfflineProgress;

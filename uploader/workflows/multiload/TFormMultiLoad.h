#pragma once

#include "workflows/multiload/LoadProgressWindow.h"

class QProgressBar;
class THVMGroupBox;
class THVMLabel;

// Loading several recorders at once: the online run's progress window. For each recorder it
// reads the chosen logs, drops what the person holds, writes backups and uploads; it never erases.
class TFormMultiLoad : public LoadProgressWindow {
    Q_OBJECT

public:
    using MultiUploadItem = RecorderLoadItem;

    explicit TFormMultiLoad(QWidget* owner = nullptr);

    THVMGroupBox* GroupBoxPreparation;
    THVMLabel* HVMLabel1;
    THVMLabel* HVMLabel3;
    QProgressBar* ProgressBar;

protected:
    void showOverallProgress(int position) override;
    void showStepProgress(double) override {}
    void showStepMark(multiload::LoadStep, multiload::StepMark) override {}
    QString captionId() const override { return QStringLiteral("form_multi_device_upload_text33"); }
    void prepareBars(int itemCount) override;
};

extern TFormMultiLoad* FormMultiLoad;

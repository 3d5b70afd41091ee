#pragma once

#include "platform/vcl/Form.h"
#include "workflows/preparation/PreparationFlow.h"

#include <QIcon>
#include <array>
#include <memory>

class QLabel;
class QProgressBar;
class THVMBitBtn;
class THVMGroupBox;
class THVMLabel;
class PreparationServices;
class RecorderPreparation;

// Device preparation: the modal progress window of one preparation. The caller sets
// `assessmentId`, `setDevice` and `askBeforeErase`, shows it modally and reads `result`
// (0 prepared, 1 failed, 2 aborted). Closing it while it runs acts as Abort.
class TFormDevicePreparation : public vcl::Form, private PreparationFlow::View {
    Q_OBJECT

public:
    enum StepIcon : int { IconDone = 0, IconPending = 1, IconFailed = 2 };

    // The program's recorders and service front by default.
    explicit TFormDevicePreparation(QWidget* owner = nullptr, RecorderPreparation* recorder = nullptr,
                                    PreparationServices* services = nullptr);
    ~TFormDevicePreparation() override;

    void setDevice(int generation, const QString& deviceName);
    std::int64_t assessmentId = 0;
    bool askBeforeErase = true;
    int result = PreparationFlow::Failed;

    THVMGroupBox* GroupBoxPreparation;
    QLabel* LabelDeviceInfo;
    std::array<THVMLabel*, 4> LabelStep;
    std::array<QLabel*, 4> ImageStep;
    THVMLabel* LabelPreparing;
    QProgressBar* ProgressBar;
    THVMBitBtn* ButtonAbort;

    // Which icon a step shows.
    StepIcon stepIcon(int step) const { return icons_[std::size_t(step - 1)]; }

protected:
    void FormShow() override;
    // The program's end leaves the recorder unprepared, whatever a previous show prepared.
    void FormEnded() override { result = PreparationFlow::Aborted; }
    bool FormCloseQuery() override;

private:
    void setDeviceInfo(const QString& text) override;
    void resetSteps() override;
    void markStepDone(PreparationFlow::Step step) override;
    void markStepFailed(PreparationFlow::Step step) override;
    void showAbortButton(bool aborting) override;
    void showWarning(const QString& text) override;
    void showInformation(const QString& text) override;
    bool askYesNo(const QString& text) override;
    void showWebServiceError(const ServiceFailure& failure) override;
    void closeWindow() override;
    void setStepIcon(int step, StepIcon icon);

    std::unique_ptr<RecorderPreparation> ownRecorder_;
    std::unique_ptr<PreparationFlow> flow_;
    std::array<StepIcon, 4> icons_{};
    int generation_ = 0;
    QString deviceName_;
    std::array<QIcon, 3> imageList_;
};

// The program's one instance.
extern TFormDevicePreparation* FormDevicePreparation;

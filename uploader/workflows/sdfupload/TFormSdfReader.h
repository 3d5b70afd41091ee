#pragma once

#include "platform/vcl/Form.h"
#include "workflows/sdfupload/SdfUploadFlow.h"

#include <QStringList>
#include <cstdint>

class QProgressBar;
class THVMBitBtn;
class THVMGroupBox;
class THVMLabel;
namespace vcl {
class StringGrid;
class Timer;
} // namespace vcl

// Sends the chosen SDF files, each with its acceleration companion, to one person: shows how many
// files remain while the worker reads and sends them, then lists the files that were not sent
// and why, and ends with a message. The opener sets the files and the person and shows it
// modally.
class TFormSdfReader : public vcl::Form, private sdfupload::SdfUploadFlow::View {
    Q_OBJECT

public:
    explicit TFormSdfReader(QWidget* owner = nullptr);
    ~TFormSdfReader() override;

    void setEnvironment(sdfupload::SdfUploadFlow::Environment environment);
    void setFiles(const QStringList& paths) { files = paths; }
    const sdfupload::SdfUploadFlow& flow() const { return flow_; }

    QStringList files;
    std::int64_t userId = 0;

    THVMGroupBox* GroupBoxProgress;
    THVMLabel* LabelProgressInfo;
    THVMLabel* LabelItemsRemaining;
    THVMLabel* LabelItemsRemainingCount;
    QProgressBar* ProgressBar;
    THVMBitBtn* ButtonAbort;
    THVMGroupBox* GroupBoxSkip;
    THVMLabel* HVMLabel2;
    vcl::StringGrid* ASGSkippedFiles;
    THVMBitBtn* ButtonOK;
    vcl::Timer* SdfThreadTimer;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void SdfThreadTimerTimer();
    void ButtonAbortClick();
    void ButtonOKClick();
    void placeRemainingCount();

    void setRemainingCount(int count) override;
    void clearSkipped() override;
    void addSkipped(const QString& fileName, const QString& reasonTextId, const QString& value) override;
    void showProgressMode(bool progress) override;
    void setTimerEnabled(bool enabled) override;
    void showFinalMessage(sdfupload::SdfUploadFlow::Message message, const ServiceFailure& cause) override;
    void closeWindow() override;

    sdfupload::SdfUploadFlow flow_;
};

// The program's one instance.
extern TFormSdfReader* FormSdfReader;

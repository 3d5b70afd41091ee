#pragma once

#include "platform/vcl/Form.h"
#include "platform/vcl/Thread.h"
#include "recorders/HartwatchThreads.h"

class QProgressBar;
class THVMLabel;
namespace vcl {
class Timer;
}

// The modal wait window through which every write and erase of a first-generation recorder
// runs: it starts the worker, shows a marquee and a text, and closes when the worker is done;
// the user cannot close it meanwhile. A failure is reported here, except a different recorder
// (expectedSerial set and not answered), which the caller reports. Set write, erase, reader,
// settings (for a write), expectedSerial (optional) and the text before showing it; read success
// and wrongRecorder afterwards.
class TFormHartwatchWriter : public vcl::Form {
    Q_OBJECT

public:
    explicit TFormHartwatchWriter(QWidget* owner = nullptr);
    ~TFormHartwatchWriter() override;

    void setTextId(const QString& identifier);

    bool write = false;
    bool erase = false;
    HartwatchDevice* reader = nullptr; // not owned
    HartwatchSettings settings;
    QString expectedSerial;
    bool success = false;
    bool wrongRecorder = false;

    THVMLabel* LabelText;
    QProgressBar* ProgressBar;
    vcl::Timer* ProgressTimer;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void ProgressTimerTimer();

    vcl::ThreadPtr<THartwatchReaderWriter> worker_;
};

// The program's one instance.
extern TFormHartwatchWriter* FormHartwatchWriter;

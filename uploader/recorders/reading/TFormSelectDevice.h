#pragma once

#include "platform/vcl/Form.h"
#include "recorders/reading/DeviceSelection.h"

class QProgressBar;
class THVMLabel;
class TIbiDeviceReader;

// Reading recorders: the small window without buttons that the main window shows while it looks
// for a recorder; it closes by itself with the generation found in deviceGeneration().
class TFormSelectDevice : public vcl::Form, private reading::DeviceSelection::View {
    Q_OBJECT

public:
    // Over the program's facade and event loop unless told otherwise.
    explicit TFormSelectDevice(QWidget* owner = nullptr);
    TFormSelectDevice(TIbiDeviceReader& reader, reading::UiDispatcher& dispatcher, QWidget* owner = nullptr);

    int deviceGeneration() const { return selection_.deviceGeneration; }

    THVMLabel* LabelText;
    QProgressBar* ProgressBar;

protected:
    void FormShow() override;

private:
    void showNoDeviceMessage() override;
    void closeWindow() override;

    reading::DeviceSelection selection_;
};

// The program's one instance.
extern TFormSelectDevice* FormSelectDevice;

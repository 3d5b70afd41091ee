#pragma once

#include "workflows/upload/UploadDialogs.h"

#include <functional>

class QWidget;

// The single-device upload's questions and windows as the program shows them: the program's
// association, person and assessment windows, its message box and progress window. The main
// window's messages are given, since this area sits below it.
class WindowUploadDialogs : public UploadDialogs {
public:
    struct MainWindowMessages {
        std::function<void(const QString& deviceTypeName, DeviceSearchOutcome outcome)> showDeviceMessage;
        std::function<void()> showUploadCompleted;
        std::function<void()> showWebServiceError;
    };

    // Questions about further recorders are owned by and titled after the window.
    WindowUploadDialogs(QWidget& window, MainWindowMessages messages);

    bool checkReservation(const QString& deviceName,
                          std::function<void(const Association&)> onComplete) override;
    std::optional<Person> choosePerson() override;
    bool askAssociateWithAssessment() override;
    std::optional<std::int64_t> chooseAssessment(std::vector<Assessment*>& assessments) override;
    bool askAnotherRecorder() override;
    ConnectAnswer askConnectDevice() override;
    void showDeviceMessage(const QString& deviceTypeName, DeviceSearchOutcome outcome) override;
    void showUploadCompleted() override;
    void showWebServiceError() override;
    void showNothingLoadedNothingErased() override;
    void showUploadProgress() override;
    void closeProgress() override;

private:
    QWidget& window_;
    MainWindowMessages messages_;
};

#pragma once

#include "recorders/DeviceSearchOutcome.h"
#include "workflows/association/Reservation.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct Assessment;

// What the single-device upload asks and tells the user, each through its own modal window, and
// the other windows it opens.
class UploadDialogs {
public:
    // The association window's answer for the recorder.
    struct Association {
        UploadChoice choice = UploadChoice::Cancel;
        std::int64_t userId = 0;
        std::int64_t assessmentId = 0;
        QString personName;
    };
    struct Person {
        std::int64_t userId = 0;
        QString displayName;
    };
    // "Connect the device now": OK or Cancel, and whether "Do not show this again." was ticked.
    struct ConnectAnswer {
        bool ok = false;
        bool dontShowAgain = false;
    };

    virtual ~UploadDialogs() = default;

    // Checks the recorder's reservation (asking the user when there is one); the continuation
    // gets the answer later. False when no check could start.
    virtual bool checkReservation(const QString& deviceName,
                                  std::function<void(const Association&)> onComplete) = 0;
    // The person selection (with its add-person button); nothing when cancelled.
    virtual std::optional<Person> choosePerson() = 0;
    // "Do you want to associate the uploaded measurements with an assessment?"
    virtual bool askAssociateWithAssessment() = 0;
    // The assessment selection over the list; nothing when cancelled.
    virtual std::optional<std::int64_t> chooseAssessment(std::vector<Assessment*>& assessments) = 0;
    // "Do you want to upload from another ... device?", titled with the window's caption.
    virtual bool askAnotherRecorder() = 0;
    virtual ConnectAnswer askConnectDevice() = 0;

    virtual void showDeviceMessage(const QString& deviceTypeName, DeviceSearchOutcome outcome) = 0;
    virtual void showUploadCompleted() = 0;
    virtual void showWebServiceError() = 0;
    // The erase box was ticked but nothing was loaded, so the recorder keeps its logs.
    virtual void showNothingLoadedNothingErased() = 0;
    // The program's progress window with the upload text.
    virtual void showUploadProgress() = 0;
    virtual void closeProgress() = 0;
};

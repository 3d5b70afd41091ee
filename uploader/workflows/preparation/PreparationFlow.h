#pragma once

#include "platform/core/DateTime.h"
#include "webservice/ServiceFailure.h"
#include "workflows/association/ReplyGuard.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class PreparationServices;
class RecorderPreparation;

// Device preparation: the steps of one preparation window run. The recorder is found, emptied
// after a question where one is asked, tied to the assessment on the service and its usage
// statistics saved; four steps (clock, clear, battery, reservation) report to the view. Abort is
// honoured at the points between steps: an erase that has started runs to its end.
class PreparationFlow {
public:
    enum Result : int { Prepared = 0, Failed = 1, Aborted = 2 };
    enum Step : int { ClockStep = 1, ClearStep = 2, BatteryStep = 3, ReservationStep = 4 };
    // Below this battery level the user is reminded to charge the recorder.
    static constexpr int fullBattery = 95;

    class View {
    public:
        virtual ~View() = default;
        virtual void setDeviceInfo(const QString& text) = 0;
        // All steps pending and the progress at zero.
        virtual void resetSteps() = 0;
        // A done step also advances the progress by one.
        virtual void markStepDone(Step step) = 0;
        virtual void markStepFailed(Step step) = 0;
        virtual void showAbortButton(bool aborting) = 0;
        virtual void showWarning(const QString& text) = 0;
        virtual void showInformation(const QString& text) = 0;
        // True only when the user answered Yes.
        virtual bool askYesNo(const QString& text) = 0;
        virtual void showWebServiceError(const ServiceFailure& failure) = 0;
        virtual void closeWindow() = 0;
    };

    struct Environment {
        RecorderPreparation* recorder = nullptr;
        PreparationServices* services = nullptr;
        std::function<TDateTime()> now; // the program's reference clock
    };

    PreparationFlow(View& view, Environment environment);
    ~PreparationFlow();
    PreparationFlow(const PreparationFlow&) = delete;
    PreparationFlow& operator=(const PreparationFlow&) = delete;

    // Inputs, kept between runs.
    std::int64_t assessmentId = 0;
    int generation = 0;
    QString deviceName; // empty: any connected recorder
    bool askBeforeErase = true;

    int result = Failed;
    bool clockSet = false;
    bool aborting = false;
    bool canClose = true;

    // The window was shown: a new run.
    void start();
    void abort();
    // The window may close now; otherwise a first request acts as abort.
    bool closeRequested();

private:
    struct Call;

    void deviceFound();
    void getAssessmentSucceed();
    void deviceClockSet();
    void deviceWritten();
    void saveDeviceReservation();
    void reservationSaved();
    void saveDeviceStatistics();
    void serviceFailed(bool stepFour);
    void finish(Result outcome);

    View& view_;
    Environment env_;
    std::shared_ptr<Call> call_;
    ReplyGuard replies_;
};

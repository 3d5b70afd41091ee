/*
 * Drives the set-up window through a view and a set of callbacks, without touching controls
 * itself. Connecting picks a reader, loads the settings and remembers the serial that was shown.
 * Each later write reads the recorder again, compares that serial, changes only the fields
 * concerned and passes the whole record to the wait window. The serial goes along so that the
 * worker can compare it once more. The displayed clock is kept here and advanced by ticks, not
 * read again from the recorder.
 */
#include "recorders/configuration/HartwatchConfFlow.h"

#include "platform/vcl/ProgramEnd.h"
#include "platform/vcl/Thread.h"

#include <QtGlobal>
#include <exception>

namespace {

const QString connectionErrorId = QStringLiteral("form_hartwatch_reader_text7");

// The clock as the window shows it: whole seconds.
TDateTime wholeSeconds(TDateTime clock) {
    // Integer division drops the rest: 45678 ms becomes 45000 ms.
    return TDateTime::fromMilliseconds(clock.toMilliseconds() / 1000 * 1000);
}

} // namespace

HartwatchConfFlow::HartwatchConfFlow(View& view, Environment environment)
    : view_(view), environment_(std::move(environment)) {}

HartwatchConfFlow::~HartwatchConfFlow() {
    dropOwnReader();
}

// A reader that is also a worker object goes through the worker deleter: during the program's end
// a writer left running in the recorder's wait may still use it, and it is kept, not freed.
void HartwatchConfFlow::dropOwnReader() {
    // Released first, so that the smart pointer does not delete the object a second time. With no
    // own reader both branches get a null pointer, which makes repeated calls harmless.
    HartwatchDevice* reader = ownReader_.release();
    if (auto* worker = dynamic_cast<vcl::Thread*>(reader))
        vcl::ThreadDeleter{}(worker);
    else
        delete reader;
}

bool HartwatchConfFlow::connectDevice(HartwatchDevice* reader) {
    try {
        bool found = true;
        if (reader) {
            // An own reader from an earlier connection is dropped even when the caller now
            // supplies one. A supplied reader is taken as connected, without a search.
            dropOwnReader();
            reader_ = reader;
        } else {
            dropOwnReader();
            ownReader_ = environment_.makeReader();
            reader_ = ownReader_.get();
            found = reader_->findDevice();
        }
        bool loaded = false;
        if (found) {
            environment_.processMessages();
            // The events that ran may have brought the program's end: the recorder is not read.
            loaded = !vcl::programEndRequested() && loadSettings();
        }
        environment_.processMessages();
        if (found && loaded)
            return true;
    } catch (const std::exception&) {
        message(QStringLiteral("gen_application_internal_error"), DialogIcon::Warning);
    }
    // Reached when no recorder was found, when its settings were not loaded, and after an
    // exception. With reader_ cleared, later reads simply fail instead of using a freed object.
    dropOwnReader();
    reader_ = nullptr;
    return false;
}

bool HartwatchConfFlow::loadSettings() {
    HartwatchSettings settings;
    // Read into a local record, so a failed read leaves the remembered serial and clock unchanged.
    if (!readSettings(settings))
        return false;
    serialRead_ = settings.serial;
    clock_ = settings.clock;
    view_.showClock(clock_);
    view_.showSettings(settings);
    const HartwatchConfTimeZones::DisplayLookup zone =
        environment_.timeZones.displayForText(settings.timeZoneText);
    // An unknown time zone only warns; the other settings are already on display and the load
    // still counts as successful.
    if (zone.failedStep != HartwatchConfTimeZones::Step::None) {
        qWarning("Recorder time zone \"%s\" not shown (step %d)", qPrintable(settings.timeZoneText),
                 int(zone.failedStep));
        message(QStringLiteral("form_hartwatch_conf_error_msg10"), DialogIcon::Warning,
                QString::number(int(zone.failedStep)));
    }
    view_.selectTimeZone(zone.displayText);
    return true;
}

void HartwatchConfFlow::shown() {
    const bool autoSync = environment_.loadAutoSync();
    if (autoSync)
        syncTime();
    view_.setAutoSyncChecked(autoSync);
    // Needed even after a synchronisation, which returns before it starts the clock when the
    // recorder cannot be read or is another one.
    view_.setClockRunning(true);
}

void HartwatchConfFlow::clockTick() {
    clock_ = TDateTime::fromMilliseconds(clock_.toMilliseconds() + 1000);
    view_.showClock(clock_);
}

void HartwatchConfFlow::syncTime() {
    // The record written back is the one just read with only its clock replaced, so entries the
    // user has changed but not saved are not written.
    HartwatchSettings settings;
    if (!readSettings(settings)) {
        showConnectionError();
        return;
    }
    if (!isShownRecorder(settings))
        return;
    view_.setClockRunning(false);
    clock_ = wholeSeconds(environment_.now());
    view_.showClock(clock_);
    // The request carries this copy, so ticks that advance clock_ later do not alter the time
    // being written.
    settings.clock = clock_;
    view_.setClockRunning(true);
    writeToShownRecorder({reader_, true, false, settings, QStringLiteral("form_hartwatch_conf_text25")});
}

void HartwatchConfFlow::clearMemory() {
    Message question{
        QStringLiteral("form_hartwatch_conf_text22"), {}, DialogIcon::Question, DialogButtons::YesNo};
    // Anything but Yes, including closing the box in some other way, leaves the recorder
    // untouched.
    if (environment_.showMessage(question) != answerYes)
        return;
    HartwatchSettings settings;
    if (!readSettings(settings)) {
        showConnectionError();
        return;
    }
    if (!isShownRecorder(settings))
        return;
    // The display drops to 0 only after a completed erase; otherwise it keeps the old figure.
    if (writeToShownRecorder({reader_, false, true, settings, QStringLiteral("form_hartwatch_conf_text23")}))
        view_.showMemoryInUse(QStringLiteral("0"));
}

void HartwatchConfFlow::save() {
    if (!validateInput())
        return;
    // Stopped so that clock_ stands still while it is being written. saveSettings starts it again
    // on the paths that keep the window open.
    view_.setClockRunning(false);
    saveSettings();
}

bool HartwatchConfFlow::validateInput() {
    try {
        const std::optional<HartwatchConfProblem> problem = firstProblem(view_.entries());
        if (!problem)
            return true;
        // The field is focused before the message box appears, and only the first problem is
        // reported in one attempt.
        view_.focus(problem->field);
        message(problem->messageId, DialogIcon::Information);
    } catch (const std::exception&) {
        environment_.showMessage({QStringLiteral("Unknown exception has occurred."),
                                  {},
                                  DialogIcon::Warning,
                                  DialogButtons::Ok,
                                  true});
    }
    // A problem and an exception both end here, so entries that could not be checked are not
    // saved.
    return false;
}

// The window stays open when the recorder cannot be read or is another one, so the user can try
// again. Every other outcome closes it, a failed write included, because the wait window has
// already reported that.
void HartwatchConfFlow::saveSettings() {
    try {
        HartwatchSettings settings;
        if (!readSettings(settings)) {
            showConnectionError();
            view_.setClockRunning(true);
            return;
        }
        if (!isShownRecorder(settings)) {
            view_.setClockRunning(true);
            return;
        }
        // The entries are laid over the record just read, so settings that the window does not
        // offer go back as they were.
        const HartwatchConfEntries entries = view_.entries();
        settings.timeZoneText = timeZoneTextFromEntry(entries.timeZoneDisplay);
        settings.userName = entries.userName;
        settings.clock = clock_;
        settings.batteryAlarmLimit = alarmLimit(entries.batteryAlarmLimit).value_or(0);
        settings.memoryAlarmLimit = alarmLimit(entries.memoryAlarmLimit).value_or(0);
        settings.batteryAlarmOn = entries.batteryAlarmOn ? 1 : 0;
        settings.memoryAlarmOn = entries.memoryAlarmOn ? 1 : 0;
        // Hours and minutes are stored as one number: 2 hours 30 minutes becomes 150.
        settings.shutdownMinutes = entries.shutdownHours * 60 + entries.shutdownMinutes;
        // Stored before the write, so the choice is kept even if the recorder then refuses its
        // settings.
        environment_.storeAutoSync(view_.autoSyncChecked());
        // Calls the wait window directly instead of through writeToShownRecorder, whose plain true
        // or false could not tell another recorder, which keeps the window open, from a failure,
        // which closes it.
        const WriteOutcome outcome = environment_.runWriter(
            {reader_, true, false, settings, QStringLiteral("form_hartwatch_conf_text24"), serialRead_});
        if (outcome == WriteOutcome::OtherRecorder) {
            showRecorderGone();
            view_.setClockRunning(true);
            return;
        }
    } catch (const std::exception&) {
        message(QStringLiteral("form_hartwatch_conf_error_msg12"), DialogIcon::Warning);
    }
    view_.closeDialog();
}

QString HartwatchConfFlow::timeZoneTextFromEntry(const QString& displayText) {
    const HartwatchConfTimeZones::TextLookup zone = environment_.timeZones.textForDisplay(displayText);
    // Neither a fallback nor a failed step stops the save: the first is only logged, the second is
    // shown to the user, and the lookup's text is used in both cases.
    if (zone.fellBack)
        qWarning("Time zone \"%s\" not found; the recorder gets %s", qPrintable(displayText),
                 qPrintable(zone.text));
    if (zone.failedStep != HartwatchConfTimeZones::Step::None)
        message(QStringLiteral("form_hartwatch_conf_error_msg9"), DialogIcon::Warning,
                QString::number(int(zone.failedStep)));
    return zone.text;
}

void HartwatchConfFlow::closed() {
    view_.setClockRunning(false);
    // The plain pointer is cleared first, so it does not point to a freed reader at any moment.
    reader_ = nullptr;
    dropOwnReader();
}

bool HartwatchConfFlow::readSettings(HartwatchSettings& settings) {
    // A missing reader counts as a failed read, so callers take their connection-error path.
    return reader_ && reader_->readSettings(settings);
}

void HartwatchConfFlow::showConnectionError() {
    environment_.processMessages();
    message(connectionErrorId, DialogIcon::Warning);
}

bool HartwatchConfFlow::isShownRecorder(const HartwatchSettings& read) {
    // An empty serial does not count as a match, since two recorders without a readable serial
    // would otherwise pass for the same one.
    if (read.serial == serialRead_ && !serialRead_.isEmpty())
        return true;
    showRecorderGone();
    return false;
}

void HartwatchConfFlow::showRecorderGone() {
    environment_.showMessage({QStringLiteral("form_multi_config_tool_device_gone"),
                              {},
                              DialogIcon::Warning,
                              DialogButtons::Ok,
                              false,
                              serialRead_});
}

bool HartwatchConfFlow::writeToShownRecorder(WriteRequest request) {
    // Set here for every request, replacing whatever the caller put in, so no write through this
    // method goes out without the shown serial.
    request.expectedSerial = serialRead_;
    const WriteOutcome outcome = environment_.runWriter(request);
    if (outcome == WriteOutcome::OtherRecorder)
        showRecorderGone();
    // A plain failure gives false without a message, because the wait window has already shown
    // one.
    return outcome == WriteOutcome::Done;
}

void HartwatchConfFlow::message(const QString& textId, DialogIcon icon, const QString& detail) {
    environment_.showMessage({textId, detail, icon, DialogButtons::Ok, false});
}

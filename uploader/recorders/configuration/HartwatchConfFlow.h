#pragma once

#include "recorders/HartwatchDevice.h"
#include "recorders/configuration/HartwatchConfInput.h"
#include "recorders/configuration/HartwatchConfTimeZones.h"
#include "shell/controls/DialogChoices.h"

#include <QString>
#include <functional>
#include <memory>

// The settings window of a first-generation recorder without its controls: it reads the
// recorder, shows what it holds, checks the user's entries, and hands every write and erase to
// the wait window that runs them on a worker. Reads run on the calling thread and block it for
// the driver's retries.
class HartwatchConfFlow {
public:
    // One run of the wait window.
    struct WriteRequest {
        HartwatchDevice* reader = nullptr;
        bool write = false;
        bool erase = false;
        HartwatchSettings settings;
        QString textId; // what the wait window says meanwhile
        // The worker writes and erases only while the recorder answering carries this serial.
        QString expectedSerial{};
    };

    enum class WriteOutcome { Done, Failed, OtherRecorder };

    // A message box with the window's title; textId is a text identifier, followed by a space and
    // detail when detail is not empty, or a literal text when literal is set.
    struct Message {
        QString textId;
        QString detail;
        DialogIcon icon = DialogIcon::Warning;
        DialogButtons buttons = DialogButtons::Ok;
        bool literal = false;
        QString value{}; // replaces "%s" in the text when not empty
    };

    struct Environment {
        // A driver wrapper of the dialog's own, when the caller gives none.
        std::function<std::unique_ptr<HartwatchDevice>()> makeReader;
        // The program's reference clock.
        std::function<TDateTime()> now;
        std::function<bool()> loadAutoSync;
        std::function<void(bool)> storeAutoSync;
        // Shows the wait window modally. The wait window itself tells the user about a failure,
        // except another recorder answering in place of the expected one.
        std::function<WriteOutcome(const WriteRequest&)> runWriter;
        // Returns the button pressed (DialogChoices' numbers: 1 OK, 6 Yes, 7 No).
        std::function<int(const Message&)> showMessage;
        // Lets the window repaint before and after a blocking read.
        std::function<void()> processMessages;
        HartwatchConfTimeZones timeZones;
    };

    class View {
    public:
        virtual ~View() = default;
        // Serial, memory in use, battery, the alarm choices and limits, shutdown time, user name.
        virtual void showSettings(const HartwatchSettings& settings) = 0;
        // Selects the list entry with this display text; an empty text or an unknown one clears the
        // selection.
        virtual void selectTimeZone(const QString& displayText) = 0;
        virtual void showClock(TDateTime clock) = 0;
        virtual void showMemoryInUse(const QString& text) = 0;
        virtual void setClockRunning(bool running) = 0;
        virtual bool autoSyncChecked() const = 0;
        virtual void setAutoSyncChecked(bool checked) = 0;
        virtual HartwatchConfEntries entries() const = 0;
        virtual void focus(HartwatchConfField field) = 0;
        virtual void closeDialog() = 0;
    };

    static constexpr int answerYes = 6;

    HartwatchConfFlow(View& view, Environment environment);
    ~HartwatchConfFlow();
    HartwatchConfFlow(const HartwatchConfFlow&) = delete;
    HartwatchConfFlow& operator=(const HartwatchConfFlow&) = delete;

    void setEnvironment(Environment environment) { environment_ = std::move(environment); }
    const Environment& environment() const { return environment_; }

    // Before showing: uses the reader given (not owned), or makes one and searches for the
    // recorder; true when the recorder's settings were shown.
    bool connectDevice(HartwatchDevice* reader);
    // The window is shown: with automatic synchronisation, the recorder clock is set at once.
    void shown();
    // Every second while the clock runs.
    void clockTick();
    void syncTime();
    void clearMemory();
    // Save: checks the entries and writes them; the window closes afterwards.
    void save();
    // The window closes: forgets the reader, freeing it when it was the dialog's own.
    void closed();

    HartwatchDevice* reader() const { return reader_; }
    TDateTime shownClock() const { return clock_; }

private:
    void dropOwnReader();
    bool loadSettings();
    bool validateInput();
    void saveSettings();
    bool readSettings(HartwatchSettings& settings);
    void showConnectionError();
    // Whether the settings just read are those of the recorder shown; if not, tells the user that
    // it is no longer connected. Every write checks this first, and its worker again.
    bool isShownRecorder(const HartwatchSettings& read);
    void showRecorderGone();
    // Runs the wait window for the recorder shown; false when it failed or found another recorder
    // (which is told here).
    bool writeToShownRecorder(WriteRequest request);
    void message(const QString& textId, DialogIcon icon, const QString& detail = {});
    QString timeZoneTextFromEntry(const QString& displayText);

    View& view_;
    Environment environment_;
    HartwatchDevice* reader_ = nullptr;
    std::unique_ptr<HartwatchDevice> ownReader_;
    QString serialRead_;
    TDateTime clock_;
};

#pragma once

#include "files/JournalCollector.h"
#include "shell/controls/DialogChoices.h"
#include "workflows/hvximport/HvxImportServices.h"
#include "workflows/hvximport/ImportItems.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class HvxReader;

// The HVX import: a scan of the file that reads and checks it whole, lists its persons and looks
// each up on the service, so that a file the readers refuse is refused before anything of it is
// sent; the user's choices per person; and an import that creates the new persons with their details,
// uploads the measurements that pass the checks, lists the others and sends each person's
// journal. The file is read on a worker thread; inside each of its notifications the reading is
// held while one service call runs and goes on from that call's success, so the calls follow the
// file order one at a time. A failed call ends the pass with a message; nothing is sent after it.
class HvxImportFlow {
public:
    struct Environment {
        HvxImportServices* services = nullptr;
        // The program's reference clock.
        std::function<TDateTime()> now;
        // The folder the working folder is made in.
        std::function<QString()> tempDir;
        // Runs a call after the current handler has returned.
        std::function<void(std::function<void()>)> post;
    };

    class View {
    public:
        virtual ~View() = default;
        virtual void showMode(ImportMode mode) = 0;
        // The persons found (scan) or still to import (import).
        virtual void setRemainingCount(int count) = 0;
        // The hourglass while a pass runs.
        virtual void setBusy(bool busy) = 0;
        // The timer that calls poll().
        virtual void setPolling(bool polling) = 0;
        virtual void showPersons(const std::vector<HvxImportItem>& items) = 0;
        virtual void showSkipped(const std::vector<SkippedItem>& skipped) = 0;
        // A modal message: the text of the identifier with "%s" replaced by the value.
        virtual void showMessage(const QString& textId, const QString& value, DialogIcon icon) = 0;
        virtual void closeWindow() = 0;
    };

    explicit HvxImportFlow(View& view);
    ~HvxImportFlow();
    HvxImportFlow(const HvxImportFlow&) = delete;
    HvxImportFlow& operator=(const HvxImportFlow&) = delete;

    void setEnvironment(Environment environment) { environment_ = std::move(environment); }

    // The window is shown for the file: the scan starts.
    void start(const QString& hvxPath);
    // The timer: acts on the reader's final state once no service call runs any more.
    void poll();
    // OK: in the person list starts the import; in the skipped list closes.
    void confirm();
    // Abort: the reading stops at its next step, after a running call has ended.
    void abort();
    // The user's choice for the person of the item.
    void setIgnore(std::size_t index);
    void setNewPerson(std::size_t index);
    void setExistingPerson(std::size_t index, std::int64_t userId, const QString& displayName);
    // The window closes: everything of this import is dropped, the working folder removed.
    void closed();

    // A pass runs (the window refuses to close).
    bool passRunning() const { return polling_; }
    bool callRunning() const { return callRunning_; }
    ImportMode mode() const { return mode_; }
    const std::vector<HvxImportItem>& items() const { return items_; }
    const std::vector<SkippedItem>& skipped() const { return skipped_; }
    const QString& extractDir() const { return extractDir_; }

private:
    struct SearchCall;
    struct CreateCall;
    struct DetailsCall;
    struct UploadCall;
    struct JournalCall;

    void startReader(const QString& archivePath, bool forceLatin1, const QString& xmlPath);
    void personInfoRead(bool& accept);
    void personEnded();
    void measurementEnded();
    void scanPerson(bool& accept);
    void importPerson(bool& accept);
    void searchSucceed(SearchCall& call);
    void createPerson(std::size_t index);
    void createSucceed(CreateCall& call, std::size_t index);
    void sendPersonalInfo(std::size_t index);
    void uploadMeasurement();
    void sendJournal();
    void resumeReader();
    void serverCallFailed();
    void callStarted(bool accepted);
    void readerDone();
    void readerFailed();
    void finishWithMessage(const QString& textId, const QString& value, DialogIcon icon);
    void finish();
    void removeWorkingFolder();
    HvxImportServices::Continuation guarded(std::function<void()> step);
    TDateTime now() const;

    View& view_;
    Environment environment_;
    std::unique_ptr<HvxReader> reader_;
    QString hvxPath_;
    QString extractDir_;
    ImportMode mode_ = ImportMode::Scan;
    int personIndex_ = -1;
    bool scanLatin1_ = false;
    bool polling_ = false;
    bool callRunning_ = false;
    bool morePersonsThanScanned_ = false;
    TDateTime minStartTime_;
    TDateTime maxStartTime_;
    std::vector<HvxImportItem> items_;
    std::vector<SkippedItem> skipped_;
    JournalCollector journal_;
    // Continuations of an earlier showing, or of a destroyed flow, do nothing.
    unsigned generation_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

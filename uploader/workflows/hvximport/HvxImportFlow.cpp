/*
 * Imports persons, measurements and journals from an archive by reading its data.xml twice. The
 * scan looks up each person at the service and fills items_; the user then settles an action for
 * each, and the import reads the extracted file again, pairing persons with items by position. A
 * notification that needs the service holds the reader, and the reply releases it, so the steps
 * run one after another. poll notices the reader's end and moves to the next mode. closed drops
 * pending replies and removes the working folder.
 */
#include "workflows/hvximport/HvxImportFlow.h"

#include "files/HvxReader.h"
#include "shell/common/TCommon.h"
#include "shell/common/TextWithValue.h"
#include "shell/texts/TLocalizationHandler.h"
#include "workflows/hvximport/ImportRecords.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// Kinds without a text of their own, OtherFailure among them, share the last one.
QString readerErrorTextId(int errorKind) {
    switch (errorKind) {
    case HvxReadPass::UnzipFailed:
        return QStringLiteral("form_hvx_reader_text4");
    case HvxReadPass::ParserDidNotStart:
        return QStringLiteral("form_hvx_reader_text3");
    case HvxReadPass::DocumentError:
        return QStringLiteral("form_hvx_reader_text5");
    default:
        return QStringLiteral("form_hvx_reader_text6");
    }
}

// A private folder (mode 0700) with a name nobody can guess, made with its missing parents.
QString makeWorkingFolder(const QString& parent) {
    if (!QDir().mkpath(parent))
        return {};
    QTemporaryDir folder(QDir(parent).filePath(QStringLiteral("hvx-XXXXXX")));
    if (!folder.isValid())
        return {};
    // Without this the folder would vanish when `folder` goes out of scope; removeWorkingFolder
    // deletes it later.
    folder.setAutoRemove(false);
    return folder.path();
}

} // namespace

// Holds what getUsers reads and writes by address. The continuations share ownership, so the
// storage lasts until the reply. The struct owns the delivered users and must not be copied, as
// two copies would delete the same objects.
struct HvxImportFlow::SearchCall {
    HvxPerson person;
    QString firstName;
    QString lastName;
    TDateTime birthDate;
    std::vector<User*> users;
    ~SearchCall() {
        for (User* user : users)
            delete user;
    }
};

struct HvxImportFlow::CreateCall {
    User user;
    std::int64_t newUserId = 0;
    // Starts as false, so a reply that leaves it untouched counts as a refusal.
    bool ok = false;
};

struct HvxImportFlow::DetailsCall {
    std::int64_t userId = 0;
    PersonalInfo info;
};

struct HvxImportFlow::UploadCall {
    std::int64_t userId = 0;
    std::vector<IbiDataElement> logs;
};

// The pointer vectors refer to elements of the two vectors above them, so those must be complete
// before the pointers are taken, and a copy of the struct would point into the original.
struct HvxImportFlow::JournalCall {
    std::int64_t userId = 0;
    std::vector<JournalMarker> markers;
    std::vector<JournalNote> notes;
    std::vector<JournalMarker*> markerPointers;
    std::vector<JournalNote*> notePointers;
};

HvxImportFlow::HvxImportFlow(View& view) : view_(view) {}

HvxImportFlow::~HvxImportFlow() {
    // Goes first, so that a continuation run while the reader is being torn down finds the flow
    // gone.
    alive_.reset();
    reader_.reset();
}

TDateTime HvxImportFlow::now() const {
    return environment_.now ? environment_.now() : common().now();
}

// Wraps a step so that it runs only if this object still exists and is still in the same run. The
// order of the tests matters: generation_ is a member and may be read only once `alive` has shown
// that the object exists. A step bound in generation 3 does nothing after closed has raised the
// count to 4.
HvxImportServices::Continuation HvxImportFlow::guarded(std::function<void()> step) {
    return [this, alive = std::weak_ptr<int>(alive_), generation = generation_, step = std::move(step)] {
        if (alive.lock() && generation == generation_)
            step();
    };
}

void HvxImportFlow::start(const QString& hvxPath) {
    // Raised first, so that replies belonging to an earlier run can no longer touch the lists
    // cleared below.
    ++generation_;
    hvxPath_ = hvxPath;
    items_.clear();
    skipped_.clear();
    journal_.clear();
    callRunning_ = false;
    morePersonsThanScanned_ = false;
    minStartTime_ = hvximport::earliestStart();
    // Taken once for the run, so that all measurements are judged against the same upper limit.
    maxStartTime_ = now();
    mode_ = ImportMode::Scan;
    view_.setRemainingCount(0);
    view_.showMode(mode_);
    extractDir_ = makeWorkingFolder(environment_.tempDir ? environment_.tempDir() : TCommon::getTempDir());
    // Without a folder nothing can be extracted, so this is reported as a failed unzip.
    if (extractDir_.isEmpty()) {
        finishWithMessage(readerErrorTextId(HvxReadPass::UnzipFailed), {}, DialogIcon::Error);
        return;
    }
    startReader(hvxPath_, false, {});
}

// Starts a fresh reader for the scan, for the repeated scan and for the import. An empty xmlPath
// means that the archive has to be unpacked first; the import passes the path of the extracted
// file and no archive.
void HvxImportFlow::startReader(const QString& archivePath, bool forceLatin1, const QString& xmlPath) {
    reader_ = std::make_unique<HvxReader>();
    reader_->extractDir = extractDir_;
    reader_->archivePath = archivePath;
    if (!xmlPath.isEmpty())
        reader_->xmlPath = xmlPath;
    reader_->forceLatin1 = forceLatin1;
    reader_->OnPersonBgRead = [this](bool& accept) { personInfoRead(accept); };
    reader_->OnPersonRead = [this] { personEnded(); };
    reader_->OnMeasurementRead = [this] { measurementEnded(); };
    // Raised at each person, so the first one gets index 0.
    personIndex_ = -1;
    scanLatin1_ = forceLatin1;
    view_.setBusy(true);
    polling_ = true;
    view_.setPolling(true);
    // Comes last, since notifications may arrive from here on and need the callbacks and the index
    // in place.
    reader_->start();
}

// --- Notifications of the reader, on the user-interface thread while the reader waits ----------

// A reader being freed may still deliver a notification; it is refused.
void HvxImportFlow::personInfoRead(bool& accept) {
    if (!reader_) {
        accept = false;
        return;
    }
    if (mode_ == ImportMode::Scan)
        scanPerson(accept);
    else
        importPerson(accept);
}

// The scan reads every person whole, so that a file the readers refuse anywhere is refused before
// the import sends anything of it.
void HvxImportFlow::scanPerson(bool& accept) {
    ++personIndex_;
    accept = true;
    // The reader waits until searchSucceed releases it, so a single search runs at a time.
    reader_->hold();
    view_.setRemainingCount(personIndex_ + 1);
    auto call = std::make_shared<SearchCall>();
    // A person without data is searched for with empty values instead of being left out, which
    // keeps the positions in step.
    call->person = reader_->handler.person().value_or(HvxPerson());
    call->firstName = call->person.firstName();
    call->lastName = call->person.lastName();
    call->birthDate = call->person.birthDate();
    // Without services the start counts as refused and takes the path of a failed call.
    callStarted(environment_.services &&
                environment_.services->getUsers(&call->firstName, &call->lastName, &call->birthDate,
                                                &call->users, guarded([this, call] { searchSucceed(*call); }),
                                                guarded([this, call] { serverCallFailed(); })));
}

// The service's search on names and birth date is the whole matching rule: its first person is
// proposed.
void HvxImportFlow::searchSucceed(SearchCall& call) {
    callRunning_ = false;
    HvxImportItem item;
    item.person = call.person;
    if (!call.users.empty()) {
        item.userId = call.users.front()->userId;
        item.action = ImportAction::ExistingPerson;
    } else {
        item.action = ImportAction::NewPerson;
    }
    // Appended in file order: the third person of the file becomes items_[2], and the import
    // relies on that.
    items_.push_back(std::move(item));
    resumeReader();
}

void HvxImportFlow::importPerson(bool& accept) {
    ++personIndex_;
    // Whatever was collected for the person before must not be sent under this one.
    journal_.clear();
    const auto index = std::size_t(personIndex_);
    if (index >= items_.size()) {
        // The extracted file changed since the scan.
        accept = false;
        morePersonsThanScanned_ = true;
        // The reader then ends as terminated; the flag set above makes poll report the reason
        // instead of closing silently.
        reader_->terminate();
        return;
    }
    view_.setRemainingCount(hvximport::countRemainingPersons(items_, index));
    const HvxImportItem& item = items_[index];
    // Only an ignored person is refused. An existing person needs no call here, because the item
    // already holds the user id.
    accept = item.action != ImportAction::Ignore;
    if (item.action == ImportAction::NewPerson) {
        // The reader stays held through createPerson, createSucceed and sendPersonalInfo, so the
        // measurements that follow find the new user id.
        reader_->hold();
        createPerson(index);
    }
}

void HvxImportFlow::createPerson(std::size_t index) {
    auto call = std::make_shared<CreateCall>();
    call->user = hvximport::newUserFor(items_[index].person);
    callStarted(environment_.services && environment_.services->updateUser(
                                             &call->user, &call->newUserId, &call->ok,
                                             guarded([this, call, index] { createSucceed(*call, index); }),
                                             guarded([this, call] { serverCallFailed(); })));
}

void HvxImportFlow::createSucceed(CreateCall& call, std::size_t index) {
    callRunning_ = false;
    // The call can succeed while the service declines to store the person; both count as a
    // failure.
    if (!call.ok) {
        serverCallFailed();
        return;
    }
    // Stored before the reader goes on, since uploadMeasurement and sendJournal take the user id
    // from the item.
    items_[index].userId = call.newUserId;
    sendPersonalInfo(index);
}

// Second step of creating a person. The reader is still held from importPerson, and this reply is
// the one that releases it.
void HvxImportFlow::sendPersonalInfo(std::size_t index) {
    auto call = std::make_shared<DetailsCall>();
    call->userId = items_[index].userId;
    call->info = hvximport::personalInfoFor(items_[index].person, now());
    callStarted(environment_.services &&
                environment_.services->setPersonalInfo(call->userId, &call->info,
                                                       guarded([this, call] { resumeReader(); }),
                                                       guarded([this, call] { serverCallFailed(); })));
}

void HvxImportFlow::measurementEnded() {
    // During the scan measurements are only read, not collected or sent. The index tests exclude a
    // measurement that arrives before any person or beyond the scanned ones.
    if (!reader_ || mode_ != ImportMode::Import || personIndex_ < 0 ||
        std::size_t(personIndex_) >= items_.size())
        return;
    const XercesHvxHandler& handler = reader_->handler;
    if (const auto reason = hvximport::skipReasonOf(handler.rrSum(), handler.measurementStart(),
                                                    minStartTime_, maxStartTime_)) {
        // A skipped measurement is kept for the list shown after the import. It is neither
        // uploaded nor added to the journal, and the reader goes on because it was not held.
        skipped_.push_back(
            {hvximport::measurementOwner(handler), handler.measurementStart(), handler.rrSum(), *reason});
        return;
    }
    reader_->hold();
    // Entries gather over all uploaded measurements of the person and are sent together when the
    // person ends.
    journal_.collectJournal(handler.markers(), handler.periods(), handler.notes(),
                            handler.measurementStart());
    uploadMeasurement();
}

void HvxImportFlow::uploadMeasurement() {
    auto call = std::make_shared<UploadCall>();
    call->userId = items_[std::size_t(personIndex_)].userId;
    call->logs.push_back(hvximport::uploadRecordOf(reader_->handler));
    callStarted(environment_.services &&
                environment_.services->uploadMeasurements(&call->userId, &call->logs,
                                                          guarded([this, call] { resumeReader(); }),
                                                          guarded([this, call] { serverCallFailed(); })));
}

void HvxImportFlow::personEnded() {
    // The index needs no test here: the journal gets entries only in measurementEnded, after its
    // index check, and is cleared at each new person.
    if (!reader_ || mode_ != ImportMode::Import || journal_.isEmpty())
        return;
    reader_->hold();
    sendJournal();
}

// The journal goes once: a later end of a person without background information (which no
// notification paired with an item) finds it empty.
void HvxImportFlow::sendJournal() {
    auto call = std::make_shared<JournalCall>();
    call->userId = items_[std::size_t(personIndex_)].userId;
    // Works on copies, because the texts are adapted before sending. An absent description or
    // quality stays absent.
    for (JournalMarker marker : journal_.journalMarkers()) {
        marker.type = prepareJournalText(marker.type);
        if (marker.description)
            marker.description = prepareJournalText(*marker.description);
        if (marker.quality)
            marker.quality = prepareJournalText(*marker.quality);
        call->markers.push_back(std::move(marker));
    }
    for (JournalNote note : journal_.journalNotes()) {
        if (note.text)
            note.text = prepareJournalText(*note.text);
        call->notes.push_back(std::move(note));
    }
    // Taken only after the vectors are complete, as a later push_back could move the elements and
    // leave the pointers dangling.
    for (JournalMarker& marker : call->markers)
        call->markerPointers.push_back(&marker);
    for (JournalNote& note : call->notes)
        call->notePointers.push_back(&note);
    journal_.clear();
    callStarted(environment_.services && environment_.services->createJournalMarkers(
                                             &call->userId, &call->markerPointers, &call->notePointers,
                                             guarded([this, call] { resumeReader(); }),
                                             guarded([this, call] { serverCallFailed(); })));
}

// --- Service calls -------------------------------------------------------------------------------

// A refused start is a failed call; it is reported once the reader's notification has returned.
void HvxImportFlow::callStarted(bool accepted) {
    // While callRunning_ is set, poll leaves the reader's end alone.
    if (accepted) {
        callRunning_ = true;
        return;
    }
    // Guarded like a reply, so a posted failure does nothing if the window has closed in the
    // meantime.
    auto fail = guarded([this] { serverCallFailed(); });
    if (environment_.post)
        environment_.post(std::move(fail));
    else
        fail();
}

// The common end of the successful calls: the reader leaves its wait and continues with the file.
void HvxImportFlow::resumeReader() {
    callRunning_ = false;
    if (reader_)
        reader_->release();
}

void HvxImportFlow::serverCallFailed() {
    callRunning_ = false;
    if (!reader_)
        return;
    // After an abort the window closes without a word.
    if (!reader_->terminated())
        view_.showMessage(QStringLiteral("form_hvx_reader_text8"), {}, DialogIcon::Error);
    // Terminated before it is released, so that the reader wakes up to stop and does not read on.
    // poll then sees the terminated state and closes the window.
    reader_->terminate();
    reader_->release();
}

// --- The reader's end ----------------------------------------------------------------------------

void HvxImportFlow::poll() {
    // The end is not judged while a call is open, since its reply may still change items_ or
    // report a failure.
    if (!polling_ || !reader_ || callRunning_)
        return;
    const int status = reader_->state();
    if (status != HvxReadPass::Done && status != HvxReadPass::Failed && status != HvxReadPass::Terminated)
        return;
    // Cleared before the branches below, because readerFailed may start another scan that sets it
    // again; clearing it afterwards would leave that scan without polling.
    polling_ = false;
    view_.setPolling(false);
    // Tested before the status, which would be Terminated here and close the window without an
    // explanation.
    if (morePersonsThanScanned_) {
        finishWithMessage(readerErrorTextId(HvxReadPass::OtherFailure),
                          QStringLiteral("The file holds more persons than when it was scanned"),
                          DialogIcon::Error);
        return;
    }
    if (status == HvxReadPass::Done)
        readerDone();
    else if (status == HvxReadPass::Failed)
        readerFailed();
    else
        finish();
}

void HvxImportFlow::readerDone() {
    view_.setBusy(false);
    if (mode_ == ImportMode::Scan) {
        mode_ = ImportMode::PersonList;
        view_.showMode(mode_);
        if (items_.empty()) {
            finishWithMessage(QStringLiteral("form_hvx_reader_text9"), {}, DialogIcon::Information);
            return;
        }
        // The reader is kept after the scan, because confirm takes the path of the extracted file
        // from it.
        view_.showPersons(items_);
        return;
    }
    // Skipped measurements replace the completion message: the window stays open with their list
    // until the user confirms.
    if (!skipped_.empty()) {
        mode_ = ImportMode::SkippedList;
        view_.showSkipped(skipped_);
        view_.showMode(mode_);
        return;
    }
    finishWithMessage(QStringLiteral("form_main_message_upload_completed"), {}, DialogIcon::Information);
}

void HvxImportFlow::readerFailed() {
    const int kind = reader_->errorKind();
    // A document that is not valid in its declared encoding may be valid as ISO-8859-1: scanned
    // once more with that encoding, without a word. A value refused at its line reads the same.
    if (kind == HvxReadPass::DocumentError && mode_ == ImportMode::Scan && !scanLatin1_ &&
        reader_->errorTextId().isEmpty()) {
        // Persons read before the error are scanned again and would otherwise appear twice.
        items_.clear();
        view_.setRemainingCount(0);
        // Passing true sets scanLatin1_, which limits this to one repetition. The generation stays
        // the same, as poll gets here only when no call is open.
        startReader(hvxPath_, true, {});
        return;
    }
    // A failed unzip shows no detail. For other kinds the reader's own text is used, unless it
    // names a localized text, which then replaces it together with the line number.
    QString text = kind == HvxReadPass::UnzipFailed ? QString() : reader_->errorText();
    if (!reader_->errorTextId().isEmpty())
        text = textWithValue(localizedText(reader_->errorTextId()), QString::number(reader_->errorLine()));
    finishWithMessage(readerErrorTextId(kind), text, DialogIcon::Error);
}

void HvxImportFlow::finishWithMessage(const QString& textId, const QString& value, DialogIcon icon) {
    // Freed before the message shows, so no notification can arrive meanwhile. `textId` and
    // `value` must therefore not refer into the reader.
    reader_.reset();
    view_.setBusy(false);
    view_.showMessage(textId, value, icon);
    view_.closeWindow();
}

// The silent end, reached after a termination whose reason is known or has already been shown.
void HvxImportFlow::finish() {
    reader_.reset();
    view_.setBusy(false);
    view_.closeWindow();
}

// --- The user's actions --------------------------------------------------------------------------

void HvxImportFlow::confirm() {
    if (mode_ == ImportMode::SkippedList) {
        view_.closeWindow();
        return;
    }
    // A press during a scan, or a second press once the import runs, has no effect.
    if (mode_ != ImportMode::PersonList || polling_ || !reader_)
        return;
    mode_ = ImportMode::Import;
    view_.setRemainingCount(hvximport::countRemainingPersons(items_, 0));
    view_.showMode(mode_);
    // The data.xml the scan found, read as the scan read it; not unzipped again.
    const QString xmlPath = reader_->xmlPath;
    // `xmlPath` has to be a copy, because startReader replaces the reader it came from. The
    // encoding of the successful scan is used again.
    startReader({}, scanLatin1_, xmlPath);
}

void HvxImportFlow::abort() {
    // Only asks the reader to stop. The window closes through poll, after the reply of a running
    // call has released the reader.
    if (reader_ && polling_)
        reader_->terminate();
}

// An index outside the list is ignored here and in the two setters below. Resetting the id and the
// name removes what an earlier choice left behind.
void HvxImportFlow::setIgnore(std::size_t index) {
    if (index < items_.size()) {
        items_[index].userId = 0;
        items_[index].action = ImportAction::Ignore;
        items_[index].chosenName.clear();
    }
}

void HvxImportFlow::setNewPerson(std::size_t index) {
    if (index < items_.size()) {
        // Stays 0 until createSucceed stores the id given by the service.
        items_[index].userId = 0;
        items_[index].action = ImportAction::NewPerson;
        items_[index].chosenName.clear();
    }
}

void HvxImportFlow::setExistingPerson(std::size_t index, std::int64_t userId, const QString& displayName) {
    if (index < items_.size()) {
        // Measurements and journal go to this id; the import makes no call to create the person.
        items_[index].userId = userId;
        items_[index].action = ImportAction::ExistingPerson;
        items_[index].chosenName = displayName;
    }
}

void HvxImportFlow::closed() {
    // Raised first, so that replies still under way find another generation and do nothing.
    ++generation_;
    reader_.reset();
    polling_ = false;
    callRunning_ = false;
    items_.clear();
    skipped_.clear();
    journal_.clear();
    // Comes after the reader has been freed, since the reader works in that folder.
    removeWorkingFolder();
}

// The whole working folder goes: the extracted data.xml and whatever else the archive held.
void HvxImportFlow::removeWorkingFolder() {
    // An empty path must not get through: QDir takes it as the current directory, whose contents
    // would then be deleted. Clearing the path afterwards makes a second call harmless.
    if (!extractDir_.isEmpty())
        QDir(extractDir_).removeRecursively();
    extractDir_.clear();
}

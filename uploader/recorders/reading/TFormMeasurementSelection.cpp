/*
 * Lets the user choose among logs that are already listed, marking those the service holds. A show
 * asks the service for the user's headers and fills the list when they arrive; with no user id it
 * fills the list at once. request_ names the one request still awaited, and answers to other
 * requests are dropped. The show works from logs, userId and selection, and after OK leaves the
 * outcome in result, selection and loadedIds.
 */
#include "recorders/reading/TFormMeasurementSelection.h"

#include "platform/vcl/Cursor.h"
#include "platform/vcl/Design.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/UiThread.h"
#include "recorders/reading/LogGrid.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/FrontStart.h"
#include "webservice/ServerRecords.h"
#include "webservice/ThreadedWSApi.h"

#include <QPointer>

TFormMeasurementSelection* FormMeasurementSelection = nullptr;

namespace {

// True, also the default, means that the warning is still shown on opening; false means that the
// user has switched it off.
const QString startTimeWarningKey = QStringLiteral("ShowMeasurementStartTimeWarning");

TFormMeasurementSelection::Environment measurementSelectionEnvironment() {
    TFormMeasurementSelection::Environment environment;
    environment.front = &ThreadedWSApi::global();
    environment.options = &dbApi();
    environment.isValidStart = [](TDateTime start) { return common().isValidStartTime(start); };
    environment.showWebServiceErrorMessage = [] {
        showMessageBox(QStringLiteral("form_main_message_web_service_error"),
                       QStringLiteral("form_main_message_title"), DialogIcon::Error, true);
    };
    return environment;
}

} // namespace

// One header request. The service's worker fills these headers, never the window's: a request
// given up by a close or a new show keeps them until its answer arrives, and then frees them.
struct TFormMeasurementSelection::Request {
    // Owned by the request and deleted with it, so code that reads them has to hold the shared
    // pointer meanwhile.
    std::vector<RriHeader*> headers;

    ~Request() {
        for (RriHeader* header : headers)
            delete header;
    }
};

TFormMeasurementSelection::TFormMeasurementSelection(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormMeasurementSelection"));
    setClientSize(554, 313);
    HVMGroupBoxMeasurements = vcl::create<THVMGroupBox>(this, "HVMGroupBoxMeasurements", {8, 8, 538, 262},
                                                        QStringLiteral("form_hartwatch_reader_text11"));
    AdvStringGridLogs =
        vcl::create<vcl::StringGrid>(HVMGroupBoxMeasurements, "AdvStringGridLogs", {8, 22, 522, 200});
    logGrid_ = std::make_unique<LogGrid>(*AdvStringGridLogs);
    AdvStringGridLogs->OnDateTimeChange = [this](int col, int row, const QDateTime& value) {
        AdvStringGridLogsDateTimeChange(col, row, TDateTime::fromQDateTime(value));
    };
    ButtonSelectAll = vcl::create<THVMButton>(HVMGroupBoxMeasurements, "ButtonSelectAll", {8, 228, 160, 25},
                                              QStringLiteral("gen_button_selectall"));
    ButtonSelectAll->OnClick = [this](QObject*) { ButtonSelectAllClick(); };
    HVMButtonOK =
        vcl::create<THVMButton>(this, "HVMButtonOK", {390, 280, 75, 25}, QStringLiteral("gen_button_ok"));
    HVMButtonOK->setDefault(true);
    HVMButtonOK->OnClick = [this](QObject*) { HVMButtonOKClick(); };
    HVMButtonCancel = vcl::create<THVMButton>(this, "HVMButtonCancel", {471, 280, 75, 25},
                                              QStringLiteral("gen_button_cancel"));
    HVMButtonCancel->OnClick = [this](QObject*) { HVMButtonCancelClick(); };
    setCancelButton(HVMButtonCancel);
    environment_ = measurementSelectionEnvironment();
}

// Defined here, where LogGrid is a complete type, as the unique_ptr needs that to delete it.
TFormMeasurementSelection::~TFormMeasurementSelection() = default;

void TFormMeasurementSelection::setEnvironment(Environment environment) {
    environment_ = std::move(environment);
}

void TFormMeasurementSelection::FormShow() {
    // Stays 2 unless HVMButtonOKClick() sets 1, so Cancel and a failed request both end with 2.
    result = 2;
    setWindowTitle(localizedText(QStringLiteral("form_multi_device_upload_text13")));
    logGrid_->setHeaders();
    list_ = LogList();
    logGrid_->fill(list_);
    request_.reset();
    // Without a user there is nothing to ask the service: the list is filled at once, with no log
    // matched to a loaded one.
    if (userId <= 0) {
        fillLogGrid(LoadedMeasurements());
        return;
    }
    // Until the answer, OK would hand back an empty choice.
    HVMButtonOK->setEnabled(false);
    vcl::setScreenCursor(Qt::WaitCursor);
    auto request = std::make_shared<Request>();
    request_ = request;
    ThreadedWSApi& front = *environment_.front;
    // The answer may come after the window has been destroyed; the QPointer is null by then and
    // the continuations do nothing.
    QPointer<TFormMeasurementSelection> self(this);
    // Both continuations hold the shared request, which keeps the header vector passed by address
    // alive even after the window has let go of it.
    const bool started = startWithContinuations(
        front, [&] { return front.getMeasurementHeaders(userId, nullptr, false, &request->headers); },
        [self, request] {
            if (self)
                self->onHeadersReceived(request);
        },
        [self, request] {
            if (self)
                self->onHeadersFailed(request);
        });
    if (!started) {
        // A busy front answers nothing: the same as a failed request, once the show is over.
        vcl::postToUiThread(
            [self, request] {
                if (self)
                    self->onHeadersFailed(request);
            },
            this);
    }
}

void TFormMeasurementSelection::onHeadersReceived(const std::shared_ptr<Request>& request) {
    // If the window was closed and shown again, request_ is the second request and the first one's
    // late answer differs from it. After a close alone request_ is null, which differs as well.
    if (request != request_)
        return; // an answer to a request given up
    vcl::setScreenCursor(Qt::ArrowCursor);
    // A start-time warning may open inside this call. request_ is still set meanwhile and OK still
    // disabled, so the choice cannot be confirmed before the list is done.
    fillLogGrid(LoadedMeasurements(&request->headers));
    request_.reset();
    HVMButtonOK->setEnabled(true);
}

void TFormMeasurementSelection::onHeadersFailed(const std::shared_ptr<Request>& request) {
    if (request != request_)
        return;
    // The waiting state is cleared before the message box opens, and the window then closes with
    // result 2.
    request_.reset();
    vcl::setScreenCursor(Qt::ArrowCursor);
    HVMButtonOK->setEnabled(true);
    environment_.showWebServiceErrorMessage();
    close();
}

void TFormMeasurementSelection::fillLogGrid(const LoadedMeasurements& loaded) {
    // Stands in when logs is null, which gives an empty list.
    static const std::vector<NewHartwatchLog> none;
    // selection goes in as well as out: the choice stored by an earlier OK is an input to the next
    // list.
    list_ = LogList::forSelection(logs ? *logs : none, loaded, selection, environment_.isValidStart);
    logGrid_->fill(list_);
    logGrid_->showStarts(list_, environment_.isValidStart);
    // Looks at the starts of all rows, ticked or not, whereas OK later insists on the ticked ones
    // alone.
    if (!list_.allStartsValid(environment_.isValidStart))
        showStartTimeWarning(true);
}

// With askAgain the warning belongs to the opening of the list and can be switched off. Without it
// the warning explains why OK was refused, so it is shown whatever the stored option says.
void TFormMeasurementSelection::showStartTimeWarning(bool askAgain) {
    DBApi& options = *environment_.options;
    if (askAgain && !options.getBool(startTimeWarningKey, true))
        return;
    TFormHVMDialog box(this);
    box.setTitle(windowTitle());
    box.setMessageId(QStringLiteral("form_dezuriv_reader_text16"));
    if (askAgain)
        box.setCheckBoxTextId(QStringLiteral("form_dezuriv_reader_text14"));
    box.setButtons(DialogButtons::Ok);
    box.setIcon(DialogIcon::Information);
    box.showModal();
    // Stored inverted: ticking the box writes false, and the next call with askAgain reads false
    // and returns before making a dialog.
    if (askAgain)
        options.setBool(startTimeWarningKey, !box.isChecked());
}

void TFormMeasurementSelection::AdvStringGridLogsDateTimeChange(int col, int row, TDateTime value) {
    logGrid_->startEdited(list_, col, row, value, environment_.isValidStart);
}

void TFormMeasurementSelection::ButtonSelectAllClick() {
    logGrid_->toggleAll(*ButtonSelectAll, list_);
}

void TFormMeasurementSelection::HVMButtonOKClick() {
    if (request_)
        return;
    logGrid_->readTicks(list_);
    if (!list_.tickedStartsValid(environment_.isValidStart)) {
        showStartTimeWarning(false);
        return;
    }
    result = 1;
    // Taken after the check, so a refused OK leaves the earlier selection alone, and before
    // close(), because FormClose() empties list_.
    selection = list_.tickedSelection();
    loadedIds.clear();
    // Collects the ids of all loaded rows, ticked or not: with rows 1, 2 and 3 of which 2 and 3
    // are loaded and only 1 is ticked, it still gives 2 and 3.
    for (const LogRow& row : list_.rows()) {
        if (row.loaded)
            loadedIds.push_back(row.id);
    }
    close();
}

void TFormMeasurementSelection::HVMButtonCancelClick() {
    close();
}

void TFormMeasurementSelection::FormClose() {
    // Only a request still awaited has left the wait cursor on; both answer handlers restore it
    // themselves.
    if (request_)
        vcl::setScreenCursor(Qt::ArrowCursor);
    // This does not stop the service's work; it makes the window ignore the answer when it comes.
    request_.reset();
    // A close during a request leaves OK disabled, and a next show without a user id would not
    // enable it.
    HVMButtonOK->setEnabled(true);
    list_ = LogList();
    TCommon::clearGrid(AdvStringGridLogs);
}

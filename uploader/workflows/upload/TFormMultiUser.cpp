/*
 * Shows the uploads of a sequence in a grid and acts as the view of the MultiUserFlow it contains.
 * Button clicks and the close box go into the flow, which calls back to fill the grid, show or
 * hide the window and switch the buttons. Closing can start on either side, from the window or
 * from the flow, so closingBySequence_ marks a close in progress and stops the two from calling
 * each other in a circle. connectProgram or setEnvironment must come before uploadFromDevice,
 * because the flow uses its environment without checking it.
 */
#include "workflows/upload/TFormMultiUser.h"

#include "platform/vcl/Design.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/UiThread.h"
#include "records/IbiDataElement.h"
#include "recorders/reading/TIbiDeviceReader.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"
#include "workflows/upload/FacadeRecorderAccess.h"
#include "workflows/upload/ThreadedUploadServices.h"

TFormMultiUser* FormMultiUser = nullptr;

namespace {

// The values are grid column indexes and match the order of the widths set in the constructor.
enum Column { Empty = 0, Name = 1, StartTime = 2, Duration = 3, EndTime = 4 };

const QString askForDeviceKey = QStringLiteral("AskMultiUploadDeviceQuestion");

} // namespace

// The flow's constructor only stores the view reference, so the form can be passed before it is
// fully built.
TFormMultiUser::TFormMultiUser(QWidget* owner) : vcl::Form(owner), flow_(*this) {
    setObjectName(QStringLiteral("FormMultiUser"));
    setClientSize(515, 284);
    setWindowTitle(localizedText(QStringLiteral("form_multi_user_upload_text1")));

    GroupBoxUploads = vcl::create<THVMGroupBox>(this, "GroupBoxUploads", {8, 8, 499, 233},
                                                QStringLiteral("form_multi_user_upload_text4"));
    AdvStringGridLogs =
        vcl::create<vcl::StringGrid>(GroupBoxUploads, "AdvStringGridLogs", {10, 22, 479, 200});
    AdvStringGridLogs->setColCount(5);
    // One heading row and one empty row for the first log.
    AdvStringGridLogs->setRowCount(2);
    const int widths[] = {20, 103, 109, 101, 111};
    for (int col = 0; col < 5; ++col)
        AdvStringGridLogs->setColWidth(col, widths[col]);

    ButtonLoadMore = vcl::create<THVMBitBtn>(this, "ButtonLoadMore", {233, 251, 190, 25},
                                             QStringLiteral("form_multi_user_upload_text3"));
    ButtonLoadMore->setDefault(true);
    ButtonLoadMore->OnClick = [this](QObject*) { ButtonLoadMoreClick(); };
    ButtonClose =
        vcl::create<THVMBitBtn>(this, "ButtonClose", {432, 251, 75, 25}, QStringLiteral("gen_button_close"));
    ButtonClose->OnClick = [this](QObject*) { ButtonCloseClick(); };
    setCancelButton(ButtonClose);

    // OnProcessFinished is looked up when the sequence ends, so the caller may set it after
    // construction.
    flow_.onProcessFinished = [this] {
        if (OnProcessFinished)
            OnProcessFinished(this);
    };
}

TFormMultiUser::~TFormMultiUser() = default;

void TFormMultiUser::setEnvironment(MultiUserFlow::Environment environment) {
    flow_.setEnvironment(std::move(environment));
}

void TFormMultiUser::connectProgram(WindowUploadDialogs::MainWindowMessages messages) {
    recorder_ = std::make_unique<FacadeRecorderAccess>(TIbiDeviceReader::global());
    dialogs_ = std::make_unique<WindowUploadDialogs>(*this, std::move(messages));
    // The environment gets plain pointers; this form owns the recorder access and the dialogs and
    // must keep them while the flow can run. The connect question is asked by default, until the
    // user switches it off.
    setEnvironment({&ThreadedUploadServices::global(), recorder_.get(), dialogs_.get(),
                    [] { return dbApi().getBool(askForDeviceKey, true); },
                    [](bool ask) { dbApi().setBool(askForDeviceKey, ask); },
                    [this](MultiUserFlow::Closure call) { vcl::postToUiThread(std::move(call), this); }});
}

bool TFormMultiUser::uploadFromDevice(int deviceType) {
    setWindowTitle(localizedText(QStringLiteral("form_multi_user_upload_text1")));
    return flow_.uploadFromDevice(deviceType);
}

void TFormMultiUser::setHeaders() {
    vcl::StringGrid& grid = *AdvStringGridLogs;
    grid.setCell(Empty, 0, QString());
    grid.setCell(Name, 0, localizedText(QStringLiteral("form_multi_user_upload_text5")));
    grid.setCell(StartTime, 0, localizedText(QStringLiteral("gen_start_time")));
    grid.setCell(Duration, 0, localizedText(QStringLiteral("gen_duration")));
    grid.setCell(EndTime, 0, localizedText(QStringLiteral("gen_end_time")));
}

void TFormMultiUser::FormShow() {
    setWindowTitle(localizedText(QStringLiteral("form_multi_user_upload_text1")));
    setHeaders();
}

bool TFormMultiUser::FormCloseQuery() {
    // The close box ends the sequence as Close does; while a cycle runs neither may.
    if (closingBySequence_)
        return true;
    return !flow_.cycleRunning();
}

void TFormMultiUser::FormClose() {
    if (closingBySequence_)
        return;
    // With the flag set, the flow's call to hideWindow returns at once instead of closing a window
    // that is already closing.
    closingBySequence_ = true;
    flow_.close();
    closingBySequence_ = false;
}

void TFormMultiUser::ButtonLoadMoreClick() {
    flow_.loadMore();
}

void TFormMultiUser::ButtonCloseClick() {
    // The flow hides the window through hideWindow, whose flag lets the close query pass and makes
    // FormClose return early, so the flow is not closed twice.
    flow_.close();
}

void TFormMultiUser::clearUploads() {
    TCommon::clearGrid(AdvStringGridLogs);
}

void TFormMultiUser::addUploads(const std::vector<IbiDataElement>& logs, const QString& personName) {
    vcl::StringGrid& grid = *AdvStringGridLogs;
    // Grouping left by the previous upload is undone before rows are added, then applied again at
    // the end over old and new rows together.
    if (grid.isGrouped())
        grid.ungroup();
    grid.beginUpdate();
    // For two logs in a cleared grid of two rows, the first finds row 1 without a name and fills
    // it; the second finds it taken, adds a row and goes into row 2.
    for (const IbiDataElement& log : logs) {
        // The first upload fills the empty row a cleared grid keeps.
        if (!grid.cell(Name, grid.rowCount() - 1).isEmpty())
            grid.addRow();
        const int row = grid.rowCount() - 1;
        grid.setCell(Name, row, personName);
        grid.setCell(StartTime, row, log.start.toDisplayText());
        grid.setCell(Duration, row, TCommon::msToTimeText(log.duration));
        // The end time is not stored in the log but computed from its start and its duration in
        // milliseconds.
        grid.setCell(EndTime, row, (log.start + TCommon::msToDateTime(log.duration)).toDisplayText());
    }
    grid.endUpdate();
    setHeaders();
    grid.autoSizeColumns(true, 10);
    grid.group(Name);
}

void TFormMultiUser::showWindow() {
    // A window already on screen keeps the place the user gave it, as centring happens only when
    // it is first shown.
    if (isVisible())
        return;
    centerOnScreen();
    show();
}

void TFormMultiUser::hideWindow() {
    // Inside the close box's close the window is on its way out already.
    if (closingBySequence_ || !isVisible())
        return;
    // Set around close() so that the close query agrees and FormClose does not call back into the
    // flow.
    closingBySequence_ = true;
    close();
    closingBySequence_ = false;
}

void TFormMultiUser::setButtonsEnabled(bool enabled) {
    // Only the buttons are covered here; the close box is held back by FormCloseQuery.
    ButtonLoadMore->setEnabled(enabled);
    ButtonClose->setEnabled(enabled);
}

/*
 * Builds the upload window in code and serves as the view of the flow object it owns. Showing the
 * window, timer ticks and the abort button are passed on to flow_, which answers through the View
 * overrides that change labels, grid, timer and mode. Progress and skipped files have a group box
 * each at the same place, and showProgressMode switches between them. The files and the person
 * must be set before the window is shown, because FormShow hands them to the flow.
 */
#include "workflows/sdfupload/TFormSdfReader.h"

#include "platform/core/ProgramFolders.h"
#include "platform/vcl/Design.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/Timer.h"
#include "shell/common/TCommon.h"
#include "shell/common/TextWithValue.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/failuretext/ServiceFailureText.h"
#include "workflows/sdfupload/ThreadedSdfUploadServices.h"

#include <QCoreApplication>
#include <QProgressBar>

TFormSdfReader* FormSdfReader = nullptr;

namespace {

// Columns of the grid of skipped files; its row 0 holds the headings.
enum Column { FileName = 0, Reason = 1 };

// A text id, not the text itself, so a caller that needs the words has to pass it through
// localizedText.
const QString caption = QStringLiteral("form_sdf_upload_text1");

} // namespace

// flow_ receives this object as its view before any control exists, so nothing may make the flow
// call back until the controls below are created.
TFormSdfReader::TFormSdfReader(QWidget* owner) : vcl::Form(owner), flow_(*this) {
    setObjectName(QStringLiteral("FormSdfReader"));
    setClientSize(449, 170);

    GroupBoxProgress = vcl::create<THVMGroupBox>(this, "GroupBoxProgress", {8, 8, 433, 121},
                                                 QStringLiteral("form_sdf_upload_text2"));
    LabelProgressInfo = vcl::create<THVMLabel>(GroupBoxProgress, "LabelProgressInfo", {12, 22, 409, 44},
                                               QStringLiteral("form_sdf_upload_text3"));
    LabelProgressInfo->setWordWrap(true);
    LabelProgressInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelItemsRemaining = vcl::create<THVMLabel>(GroupBoxProgress, "LabelItemsRemaining", QPoint(12, 70),
                                                 QStringLiteral("form_sdf_upload_text4"));
    // Created without a text: setRemainingCount fills it in, and placeRemainingCount replaces the
    // x of 120.
    LabelItemsRemainingCount =
        vcl::create<THVMLabel>(GroupBoxProgress, "LabelItemsRemainingCount", {120, 70, 80, 16});
    ProgressBar = vcl::create<QProgressBar>(GroupBoxProgress, "ProgressBar", {12, 94, 409, 16});
    // A range of 0 to 0 runs the bar as a marquee.
    ProgressBar->setRange(0, 0);
    ProgressBar->setTextVisible(false);
    ButtonAbort =
        vcl::create<THVMBitBtn>(this, "ButtonAbort", {366, 137, 75, 25}, QStringLiteral("gen_button_abort"));
    ButtonAbort->OnClick = [this](QObject*) { ButtonAbortClick(); };
    setCancelButton(ButtonAbort);

    GroupBoxSkip = vcl::create<THVMGroupBox>(this, "GroupBoxSkip", {8, 8, 433, 233},
                                             QStringLiteral("form_sdf_upload_text5"));
    HVMLabel2 = vcl::create<THVMLabel>(GroupBoxSkip, "HVMLabel2", {12, 22, 409, 32},
                                       QStringLiteral("form_sdf_upload_text6"));
    HVMLabel2->setWordWrap(true);
    HVMLabel2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ASGSkippedFiles = vcl::create<vcl::StringGrid>(GroupBoxSkip, "ASGSkippedFiles", {12, 60, 409, 161});
    ASGSkippedFiles->setColCount(2);
    // One row for the headings and one empty row, which addSkipped fills first.
    ASGSkippedFiles->setRowCount(2);
    ASGSkippedFiles->setColWidth(FileName, 200);
    ASGSkippedFiles->setColWidth(Reason, 205);
    ButtonOK = vcl::create<THVMBitBtn>(this, "ButtonOK", {366, 249, 75, 25}, QStringLiteral("gen_button_ok"));
    ButtonOK->setDefault(true);
    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };

    SdfThreadTimer = new vcl::Timer(this, 1000);
    SdfThreadTimer->OnTimer = [this](QObject*) { SdfThreadTimerTimer(); };

    // The default services and folder, which setEnvironment can replace before the window is
    // shown.
    flow_.setEnvironment({&sdfupload::ThreadedSdfUploadServices::global(), programfolders::runTempDir()});
    // Comes last because it uses both group boxes, both buttons and the count labels.
    showProgressMode(true);
}

TFormSdfReader::~TFormSdfReader() = default;

void TFormSdfReader::setEnvironment(sdfupload::SdfUploadFlow::Environment environment) {
    flow_.setEnvironment(std::move(environment));
}

// The headings are looked up at each showing, then the flow starts with the files and person set
// by then.
void TFormSdfReader::FormShow() {
    setWindowTitle(localizedText(caption));
    ASGSkippedFiles->setCell(FileName, 0, localizedText(QStringLiteral("form_sdf_upload_text7")));
    ASGSkippedFiles->setCell(Reason, 0, localizedText(QStringLiteral("form_hvx_reader_text26")));
    flow_.start(files, userId);
}

// The answer is false while the flow runs, which holds the window open; ending early goes through
// ButtonAbortClick.
bool TFormSdfReader::FormCloseQuery() {
    return !flow_.running();
}

void TFormSdfReader::SdfThreadTimerTimer() {
    flow_.poll();
}

// Leaves the window open: the flow asks for closing through closeWindow.
void TFormSdfReader::ButtonAbortClick() {
    flow_.abort();
}

void TFormSdfReader::ButtonOKClick() {
    close();
}

// The width of the localized label varies with the language, so the count is placed 6 pixels after
// its adjusted width.
void TFormSdfReader::placeRemainingCount() {
    LabelItemsRemaining->adjustSize();
    LabelItemsRemainingCount->move(LabelItemsRemaining->x() + LabelItemsRemaining->width() + 6,
                                   LabelItemsRemaining->y());
}

void TFormSdfReader::setRemainingCount(int count) {
    LabelItemsRemainingCount->setText(QString::number(count));
    placeRemainingCount();
}

void TFormSdfReader::clearSkipped() {
    TCommon::clearGrid(ASGSkippedFiles);
}

// The Reason cell decides whether the last row is taken, so a reason must not come out empty: the
// next file would overwrite that row.
void TFormSdfReader::addSkipped(const QString& fileName, const QString& reasonTextId, const QString& value) {
    vcl::StringGrid& grid = *ASGSkippedFiles;
    grid.beginUpdate();
    // The first skipped file fills the empty row a cleared grid keeps.
    if (!grid.cell(Reason, grid.rowCount() - 1).isEmpty())
        grid.addRow();
    // Read after the possible addRow, so it is the last row either way: 1 for the first file, 2
    // for the second.
    const int row = grid.rowCount() - 1;
    grid.setCell(FileName, row, fileName);
    grid.setCell(Reason, row, textWithValue(localizedText(reasonTextId), value));
    grid.endUpdate();
    grid.widenColumnsToFit(row, row + 1, 10);
}

void TFormSdfReader::showProgressMode(bool progress) {
    GroupBoxProgress->setVisible(progress);
    ButtonAbort->setVisible(progress);
    GroupBoxSkip->setVisible(!progress);
    ButtonOK->setVisible(!progress);
    setCursor(progress ? Qt::WaitCursor : Qt::ArrowCursor);
    const QWidget* button = progress ? static_cast<QWidget*>(ButtonAbort) : ButtonOK;
    // The visible button sets the size with a margin of 8: 366 + 75 + 8 = 449 wide in both modes,
    // 137 + 25 + 8 = 170 high for progress and 249 + 25 + 8 = 282 for the skipped files.
    setClientSize(button->x() + button->width() + 8, button->y() + button->height() + 8);
    if (isVisible())
        centerOnScreen();
    placeRemainingCount();
}

void TFormSdfReader::setTimerEnabled(bool enabled) {
    SdfThreadTimer->setEnabled(enabled);
}

// The first three outcomes pass text ids with true as the last argument; the service error passes
// finished texts with false, and it alone uses cause.
void TFormSdfReader::showFinalMessage(sdfupload::SdfUploadFlow::Message message,
                                      const ServiceFailure& cause) {
    using Message = sdfupload::SdfUploadFlow::Message;
    switch (message) {
    case Message::Aborted:
        showMessageBox(QStringLiteral("form_sdf_upload_text13"), caption, DialogIcon::Information, true);
        return;
    case Message::Complete:
        showMessageBox(QStringLiteral("form_sdf_upload_text11"), caption, DialogIcon::Information, true);
        return;
    case Message::CompleteWithSkipped:
        showMessageBox(QStringLiteral("form_sdf_upload_text12"), caption, DialogIcon::Warning, true);
        return;
    case Message::ServiceError:
        showMessageBox(webServiceErrorText(cause), localizedText(caption), DialogIcon::Error, false);
        return;
    }
}

void TFormSdfReader::closeWindow() {
    close();
}

/*
 * Prepares several connected HW2 recorders in one go. Showing the window starts a reader thread,
 * and a timer polls it until it is done; the readable recorders then become items and grid rows.
 * The user assigns an assessment to a row through its button, and OK runs the single-recorder
 * window for the chosen items one after another. Grid rows carry an index into items_, and the
 * items point into the reader's records, so the reader must live as long as the items do.
 */
#include "workflows/preparation/TFormMultiPrepareDevices.h"

#include "accounts/FormTexts.h"
#include "platform/vcl/Design.h"
#include "platform/vcl/MenuItem.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "platform/vcl/Timer.h"
#include "recorders/NewHartwatchThreads.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/TFormProgress.h"
#include "shell/texts/TLocalizationHandler.h"
#include "workflows/association/GridColumns.h"
#include "workflows/preparation/TFormDevicePreparation.h"
#include "workflows/preparation/TFormPrepareDevices.h"

#include <QCursor>
#include <QMenu>
#include <QTimer>

TFormMultiPrepareDevices* FormMultiPrepareDevices = nullptr;

namespace {

const QString caption = QStringLiteral("form_multi_prepare_text1");
enum Column { DeviceColumn, PersonColumn, AssessmentColumn, ColumnCount };
// One width per Column value, in the same order; used at creation and again when fillGrid() fits
// the columns.
const std::vector<int> columnWidths = {150, 250, 250};

} // namespace

TFormMultiPrepareDevices::TFormMultiPrepareDevices(QWidget* owner, Hw2Api& api)
    : vcl::Form(owner), api_(api) {
    setObjectName(QStringLiteral("FormMultiPrepareDevices"));
    setClientSize(680, 330);
    LabelInfo = vcl::create<THVMLabel>(this, "LabelInfo", {8, 8, 664, 17},
                                       QStringLiteral("form_multi_prepare_text2"));
    TheGrid = vcl::create<vcl::StringGrid>(this, "TheGrid", {8, 30, 664, 260});
    TheGrid->setColCount(ColumnCount);
    for (int col = 0; col < ColumnCount; ++col) {
        TheGrid->setColWidth(col, columnWidths[std::size_t(col)]);
        TheGrid->setSortStyle(col, vcl::SortStyle::AlphaNumericNoCase);
    }
    TheGrid->setEditing(true);
    // Only the assessment cells below the header accept editing, which here means their button.
    TheGrid->OnCanEditCell = [](int col, int row) { return col == AssessmentColumn && row > 0; };
    TheGrid->OnGetEditorType = [](int, int) { return vcl::CellEditor::Button; };
    TheGrid->OnButtonClick = [this](int col, int row) { TheGridButtonClick(col, row); };
    ButtonOK = vcl::create<THVMBitBtn>(this, "ButtonOK", {516, 297, 75, 25}, QStringLiteral("gen_button_ok"));
    ButtonOK->setDefault(true);
    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    ButtonCancel = vcl::create<THVMBitBtn>(this, "ButtonCancel", {597, 297, 75, 25},
                                           QStringLiteral("gen_button_cancel"));
    ButtonCancel->OnClick = [this](QObject*) { ButtonCancelClick(); };
    setCancelButton(ButtonCancel);
    TheReaderTimer = new vcl::Timer(this, 1000);
    // The timer doubles as the "reading" flag: it runs exactly from the start of the reader until
    // OnReadTimer() sees it done, and closing is refused meanwhile.
    TheReaderTimer->setEnabled(false);
    TheReaderTimer->OnTimer = [this](QObject*) { OnReadTimer(); };
    ThePopupMenu = new QMenu(this);
    // The menu serves rows that already have an assessment: the first entry drops it, the second
    // displays it with a check mark, the third chooses another.
    MenuItemNone = new vcl::MenuItem(ThePopupMenu);
    MenuItemNone->OnClick = [this](QObject*) { MenuItemNoneClick(); };
    MenuItemSelected = new vcl::MenuItem(ThePopupMenu);
    MenuItemSelected->setCheckable(true);
    MenuItemSelected->setChecked(true);
    MenuItemSelect = new vcl::MenuItem(ThePopupMenu);
    MenuItemSelect->OnClick = [this](QObject*) { MenuItemSelectClick(); };
    ThePopupMenu->addActions({MenuItemNone, MenuItemSelected, MenuItemSelect});
}

TFormMultiPrepareDevices::~TFormMultiPrepareDevices() = default;

// Windows given here take precedence; a null pointer falls back to the program's global instance
// at the time of use.
void TFormMultiPrepareDevices::setWindows(TFormPrepareDevices* chooser, TFormDevicePreparation* preparation) {
    chooser_ = chooser;
    preparation_ = preparation;
}

bool TFormMultiPrepareDevices::reading() const {
    return TheReaderTimer->enabled();
}

void TFormMultiPrepareDevices::FormShow() {
    setWindowTitle(localizedText(caption));
    refreshCaptions(this);
    const char* const headers[ColumnCount] = {"form_multi_prepare_text3", "form_multi_prepare_text5",
                                              "form_multi_prepare_text6"};
    for (int col = 0; col < ColumnCount; ++col)
        TheGrid->setCell(col, 0, localizedText(headers[col]));
    centerOnScreen();
    waitShown_ = true;
    // Deferred to the event loop so that this window's own show can finish first. The flag is
    // tested again because reading may have ended before this runs.
    QTimer::singleShot(0, this, [this] {
        if (!waitShown_ || !FormProgress)
            return;
        FormProgress->setCaption(windowTitle());
        FormProgress->setTextId(QStringLiteral("form_multi_device_upload_text8"));
        FormProgress->setMarquee(true);
        FormProgress->show();
    });
    reader_.reset(new TNewMultiHartwatchReader(api_));
    reader_->start();
    TheReaderTimer->setEnabled(true);
}

// The reader thread is still at work while the timer runs, and FormClose() would destroy the
// reader.
bool TFormMultiPrepareDevices::FormCloseQuery() {
    return !TheReaderTimer->enabled();
}

void TFormMultiPrepareDevices::FormClose() {
    // Items go before the reader, since their info pointers refer to records it owns.
    items_.clear();
    reader_.reset();
    TCommon::clearGrid(TheGrid);
}

void TFormMultiPrepareDevices::OnReadTimer() {
    if (!reader_ || reader_->state() != vcl::Thread::Done)
        return;
    // Stopped before the warning box below: its modal loop would let further ticks in, and each
    // would rebuild the items. It also allows the window to close again.
    TheReaderTimer->setEnabled(false);
    if (waitShown_ && FormProgress)
        FormProgress->close();
    waitShown_ = false;
    int failed = 0;
    buildItems(failed);
    fillGrid();
    if (failed > 0) {
        TFormHVMDialog box;
        box.setTitleId(QStringLiteral("form_multi_device_upload_text1"));
        box.setMessage(localizedText("form_multi_device_upload_text34")
                           .replace(QStringLiteral("%d"), QString::number(failed)));
        box.setButtons(DialogButtons::Ok);
        box.setIcon(DialogIcon::Warning);
        box.showModal();
    }
}

// Recorders that could not be read are counted but get no item: five records with two unreadable
// give three items and failed = 2. An item borrows its record without owning it.
void TFormMultiPrepareDevices::buildItems(int& failed) {
    items_.clear();
    failed = 0;
    for (const auto& info : reader_->infos()) {
        if (!info->ok) {
            ++failed;
            continue;
        }
        PrepareItem item;
        item.info = info.get();
        items_.push_back(item);
    }
}

void TFormMultiPrepareDevices::fillGrid() {
    TheGrid->beginUpdate();
    TCommon::clearGrid(TheGrid);
    // Row 0 holds the headers. A row is added after each filled one, so three items fill rows 1 to
    // 3 and leave an empty row 4, which is removed below; with no items row stays 1 and nothing is
    // removed.
    int row = 1;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        fillRow(i, row);
        TheGrid->addRow();
        ++row;
    }
    if (row > 1)
        TheGrid->removeRow(TheGrid->rowCount() - 1);
    // Sorting moves rows away from the order of items_, which is why a row is matched to its item
    // by the stored index and not by its position.
    TheGrid->sortByColumn(DeviceColumn);
    fitColumns(*TheGrid, columnWidths);
    TheGrid->endUpdate();
}

// Also used to refresh a single row after its choice changes. It writes the dashes first, so a
// cleared choice leaves no old text behind, and drops an existing button so that a refill does not
// add a second one.
void TFormMultiPrepareDevices::fillRow(std::size_t index, int row) {
    const PrepareItem& item = items_[index];
    TheGrid->setObject(DeviceColumn, row, std::make_unique<TInteger>(std::int64_t(index)));
    TheGrid->setCell(DeviceColumn, row, item.info->info.serial);
    TheGrid->setCell(PersonColumn, row, QStringLiteral("-"));
    TheGrid->setCell(AssessmentColumn, row, QStringLiteral("-"));
    if (item.selected) {
        TheGrid->setCell(PersonColumn, row, item.personName);
        TheGrid->setCell(AssessmentColumn, row, assessmentColumnText(item));
    }
    if (TheGrid->hasButton(AssessmentColumn, row))
        TheGrid->removeButton(AssessmentColumn, row);
    TheGrid->addButton(AssessmentColumn, row, 70, 20, localizedText("form_multi_device_upload_text12"),
                       Qt::AlignRight);
}

// Returns null for a row without an index object or with an index outside items_, so callers must
// check. The pointer is valid only until items_ is rebuilt or cleared.
PrepareItem* TFormMultiPrepareDevices::itemOfRow(int row) {
    const TInteger* index = TheGrid->object<TInteger>(DeviceColumn, row);
    if (!index || index->value < 0 || std::size_t(index->value) >= items_.size())
        return nullptr;
    return &items_[std::size_t(index->value)];
}

void TFormMultiPrepareDevices::TheGridButtonClick(int col, int row) {
    // Remembered for the menu handlers, which run later and are not told the row.
    clickedRow_ = row;
    if (col != AssessmentColumn)
        return;
    const PrepareItem* item = itemOfRow(row);
    if (!item)
        return;
    // With nothing assigned there is nothing to drop or show, so the chooser opens directly
    // without the menu.
    if (!item->selected) {
        MenuItemSelectClick();
        return;
    }
    MenuItemNone->setCaption(localizedText("form_multi_device_upload_text21"));
    MenuItemSelect->setCaption(localizedText("form_multi_device_upload_text19"));
    MenuItemSelected->setCaption(TheGrid->cell(AssessmentColumn, row));
    ThePopupMenu->popup(QCursor::pos());
}

void TFormMultiPrepareDevices::MenuItemNoneClick() {
    PrepareItem* item = itemOfRow(clickedRow_);
    if (!item)
        return;
    item->clearChoice();
    // items_ is contiguous, so the pointer difference gives the index back: the item at items_[2]
    // yields 2.
    fillRow(std::size_t(item - items_.data()), clickedRow_);
}

void TFormMultiPrepareDevices::MenuItemSelectClick() {
    TFormPrepareDevices* chooser = chooser_ ? chooser_ : FormPrepareDevices;
    PrepareItem* item = itemOfRow(clickedRow_);
    if (!chooser || !item)
        return;
    chooser->multiMode = true;
    chooser->showModal();
    // Any other result means no choice was made, and the earlier assignment stays as it was.
    if (chooser->result != 1)
        return;
    item->selected = 1;
    item->assessmentId = chooser->selectedAssessmentId;
    item->measurementsFrom = chooser->selectedMeasurementsFrom;
    item->personName = chooser->selectedPersonText;
    item->groupName = chooser->selectedGroupName;
    // A new choice makes the recorder due again, even if it was already prepared for another
    // assessment in this session.
    item->prepared = false;
    fillRow(std::size_t(item - items_.data()), clickedRow_);
}

// Passes text ids rather than localized text, unlike the message boxes of the single-recorder
// window.
void TFormMultiPrepareDevices::informationBox(const char* textId) {
    showMessageBox(QString::fromLatin1(textId), caption, DialogIcon::Information, true);
}

void TFormMultiPrepareDevices::ButtonOKClick() {
    switch (checkMultiStart(items_)) {
    case MultiStart::DuplicateAssessment:
        informationBox("form_multi_prepare_text10");
        return;
    case MultiStart::NothingToPrepare:
        informationBox("form_multi_prepare_text7");
        return;
    case MultiStart::Start:
        // Each OK searches from the first item again, so a recorder whose run failed or was
        // aborted is retried, while prepared ones are skipped by their flag.
        searchIndex_ = 0;
        prepareNextDevice();
        return;
    }
}

// Runs the modal preparation window once per chosen, unprepared item. With items 0, 2 and 3
// chosen, success on 0 moves the search to 1, which finds 2. If 2 then fails, the loop ends with
// this window still open and item 0 marked; the next OK starts over and goes straight to 2.
void TFormMultiPrepareDevices::prepareNextDevice() {
    TFormDevicePreparation* preparation = preparation_ ? preparation_ : FormDevicePreparation;
    while (const auto next = nextItemToPrepare(items_, searchIndex_)) {
        searchIndex_ = *next;
        PrepareItem& item = items_[*next];
        if (!preparation)
            return;
        preparation->assessmentId = item.assessmentId;
        // Generation 2 restricts the search to second-generation recorders, and the serial picks
        // this one among those connected.
        preparation->setDevice(2, item.info->info.serial);
        // Skips the question about measurements still on the recorder; the flow's question about a
        // device already reserved for the assessment can still appear.
        preparation->askBeforeErase = false;
        preparation->showModal();
        if (preparation->result != 0)
            return;
        item.prepared = true;
        ++searchIndex_;
    }
    // Reached only when no chosen item is left unprepared; the early returns above keep the window
    // open without this message.
    informationBox("form_multi_prepare_text8");
    close();
}

void TFormMultiPrepareDevices::ButtonCancelClick() {
    // Goes through FormCloseQuery() as well, so Cancel has no effect while the recorders are being
    // read.
    close();
}

/*
 * Shows the import window and passes the user's actions to the flow, which decides what happens
 * and calls back through the view methods. Showing the form starts the scan; from then on the flow
 * picks one of the window's faces: progress, person list or skipped list. A timer polls the flow
 * while it asks for polling, and the window refuses to close while a pass runs. The person grid
 * can be sorted, so a row finds its person through an index stored in its action cell, and that
 * index must match the flow's item list.
 */
#include "workflows/hvximport/TFormHvxReader.h"

#include "accounts/FormTexts.h"
#include "accounts/people/TFormUserSelection.h"
#include "workflows/hvximport/ThreadedHvxImportServices.h"
#include "platform/vcl/Cursor.h"
#include "platform/vcl/Design.h"
#include "platform/vcl/MenuItem.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/UiThread.h"
#include "shell/common/TCommon.h"
#include "shell/common/TextWithValue.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"
#include "workflows/association/UserDisplayName.h"

#include <QCursor>
#include <QMenu>
#include <QProgressBar>

TFormHvxReader* FormHvxReader = nullptr;

namespace {

// The values serve both as grid columns and as indexes into the header texts below, and the last
// one is the column count. A new column therefore needs its header text at the same position.
enum PersonColumn : int { ActionColumn, FirstNameColumn, LastNameColumn, BirthDateColumn, PersonColumns };
enum SkippedColumn : int { OwnerColumn, StartColumn, DurationColumn, ReasonColumn, SkippedColumns };

const char* const personHeaderIds[PersonColumns] = {"form_hvx_reader_text18", "form_search_user_text3",
                                                    "form_search_user_text4", "form_add_user_text6"};
const char* const skippedHeaderIds[SkippedColumns] = {"form_hvx_reader_text25", "gen_start_time",
                                                      "gen_duration", "form_hvx_reader_text26"};
constexpr int pollIntervalMs = 1000;
constexpr int columnPadding = 4;
constexpr int selectButtonWidth = 50;
constexpr int selectButtonHeight = 20;
constexpr int margin = 8;

QString shortDate(TDateTime value) {
    return value.toDisplayDateText();
}

// Ignore leaves the switch and gets the final text, as would a value outside the enumeration.
QString actionText(const HvxImportItem& item) {
    switch (item.action) {
    case ImportAction::ExistingPerson: {
        // An automatic match shows the file's own names; a chosen person the service's.
        const QString name = item.chosenName.isEmpty() ? item.person.getFullName() : item.chosenName;
        return localizedText("form_hvx_reader_text22") + u' ' + name;
    }
    case ImportAction::NewPerson:
        return localizedText("form_hvx_reader_text20");
    case ImportAction::Ignore:
        break;
    }
    return localizedText("form_hvx_reader_text19");
}

// Sorting by a header click lets the user reorder the rows at will, so code that needs the item
// behind a row must go through itemOfRow and not count rows.
void setupGrid(vcl::StringGrid* grid, int columns) {
    grid->setColCount(columns);
    for (int col = 0; col < columns; ++col)
        grid->setSortStyle(col, vcl::SortStyle::AlphaNumericNoCase);
    grid->setSortOnHeaderClick(true);
}

// The services object is global and not owned by the form. The context handed in is the form
// itself, and posted calls are tied to it.
HvxImportFlow::Environment programFlowEnvironment(QObject* context) {
    HvxImportFlow::Environment environment;
    environment.services = &ThreadedHvxImportServices::global();
    environment.post = [context](std::function<void()> call) {
        vcl::postToUiThread(std::move(call), context);
    };
    return environment;
}

// Takes the id and display name out of the selected user, so that no User pointer is kept. An
// empty result makes MenuItemSelectPersonClick fall back to a new person.
std::optional<TFormHvxReader::ChosenPerson> selectProgramPerson() {
    const User* user = chooseInProgramUserSelection(true);
    if (!user)
        return std::nullopt;
    return TFormHvxReader::ChosenPerson{user->userId, userDisplayName(*user)};
}

} // namespace

// The flow gets the form as its view before the controls exist, so nothing may start it until
// createControls has run. The first start comes from FormShow.
TFormHvxReader::TFormHvxReader(QWidget* owner) : vcl::Form(owner), flow_(*this) {
    setObjectName(QStringLiteral("FormHvxReader"));
    setClientSize(636, 352);
    createControls();
    setEnvironment({programFlowEnvironment(this), &selectProgramPerson});
}

TFormHvxReader::~TFormHvxReader() = default;

void TFormHvxReader::setEnvironment(Environment environment) {
    environment_ = std::move(environment);
    // The flow gets its own copy of its part; the form keeps the whole environment because it
    // calls selectPerson itself.
    flow_.setEnvironment(environment_.flow);
}

// The three group boxes share the same top left corner and lie on top of each other, so showMode
// must keep exactly one visible. Positions given here are starting values; showMode moves the OK
// button and resizes the window for the mode.
void TFormHvxReader::createControls() {
    GroupBoxProgress = vcl::create<THVMGroupBox>(this, "GroupBoxProgress", {margin, margin, 460, 136},
                                                 QStringLiteral("form_hvx_reader_text10"));
    LabelProgressInfo = vcl::create<THVMLabel>(GroupBoxProgress, "LabelProgressInfo", {12, 22, 436, 64},
                                               QStringLiteral("form_hvx_reader_text11"));
    LabelProgressInfo->setWordWrap(true);
    LabelProgressInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelItemsRemaining = vcl::create<THVMLabel>(GroupBoxProgress, "LabelItemsRemaining", QPoint(12, 90),
                                                 QStringLiteral("form_hvx_reader_text12"));
    // Without a text identifier: a caption refresh leaves the count alone.
    LabelItemsRemainingCount =
        vcl::create<QLabel>(GroupBoxProgress, "LabelItemsRemainingCount", QPoint(200, 90));
    ProgressBar = vcl::create<QProgressBar>(GroupBoxProgress, "ProgressBar", {12, 110, 436, 17});
    // A range of 0 to 0 runs the bar as a marquee.
    ProgressBar->setRange(0, 0);
    ProgressBar->setTextVisible(false);
    ButtonAbort =
        vcl::create<THVMBitBtn>(this, "ButtonAbort", {358, 152, 110, 25}, QStringLiteral("gen_button_abort"));
    ButtonAbort->OnClick = [this](QObject*) { ButtonAbortClick(); };

    GroupBoxPersons = vcl::create<THVMGroupBox>(this, "GroupBoxPersons", {margin, margin, 620, 305},
                                                QStringLiteral("form_hvx_reader_text17"));
    HVMLabel1 = vcl::create<THVMLabel>(GroupBoxPersons, "HVMLabel1", {12, 22, 596, 96},
                                       QStringLiteral("form_hvx_reader_text16"));
    HVMLabel1->setWordWrap(true);
    HVMLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AdvStringGridUsers =
        vcl::create<vcl::StringGrid>(GroupBoxPersons, "AdvStringGridUsers", {12, 122, 596, 171});
    setupGrid(AdvStringGridUsers, PersonColumns);
    AdvStringGridUsers->setEditing(true);
    // Row 0 holds the headers, so the button editor is offered from row 1 down and in the action
    // column alone.
    AdvStringGridUsers->OnCanEditCell = [](int col, int row) { return col == ActionColumn && row > 0; };
    AdvStringGridUsers->OnGetEditorType = [](int col, int) {
        return col == ActionColumn ? vcl::CellEditor::Button : vcl::CellEditor::None;
    };
    AdvStringGridUsers->OnButtonClick = [this](int col, int row) { AdvStringGridUsersButtonClick(col, row); };

    GroupBoxSkip = vcl::create<THVMGroupBox>(this, "GroupBoxSkip", {margin, margin, 620, 305},
                                             QStringLiteral("form_hvx_reader_text23"));
    HVMLabel2 = vcl::create<THVMLabel>(GroupBoxSkip, "HVMLabel2", {12, 22, 596, 40},
                                       QStringLiteral("form_hvx_reader_text24"));
    HVMLabel2->setWordWrap(true);
    HVMLabel2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AdvStringGridSkippedMeasurements =
        vcl::create<vcl::StringGrid>(GroupBoxSkip, "AdvStringGridSkippedMeasurements", {12, 66, 596, 227});
    setupGrid(AdvStringGridSkippedMeasurements, SkippedColumns);

    ButtonOK = vcl::create<THVMBitBtn>(this, "ButtonOK", {472, 319, 75, 25}, QStringLiteral("gen_button_ok"));
    ButtonOK->setDefault(true);
    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    ButtonCancel = vcl::create<THVMBitBtn>(this, "ButtonCancel", {553, 319, 75, 25},
                                           QStringLiteral("gen_button_cancel"));
    ButtonCancel->OnClick = [this](QObject*) { ButtonCancelClick(); };
    setCancelButton(ButtonCancel);

    HvxThreadTimer = vcl::named(new vcl::Timer(this, pollIntervalMs), "HvxThreadTimer");
    // The reader works on its own thread, so its end is noticed here, at the next tick, up to
    // about a second later.
    HvxThreadTimer->OnTimer = [this](QObject*) { flow_.poll(); };

    PopupMenu = vcl::named(new QMenu(this), "PopupMenu");
    MenuItemIgnore =
        vcl::named(new THVMMenuItem(PopupMenu, QStringLiteral("form_hvx_reader_text19")), "MenuItemIgnore");
    MenuItemNewPerson = vcl::named(new THVMMenuItem(PopupMenu, QStringLiteral("form_hvx_reader_text20")),
                                   "MenuItemNewPerson");
    // This item has no text identifier, so refreshTexts has to set its caption.
    MenuItemSelectPerson = vcl::named(new vcl::MenuItem(PopupMenu), "MenuItemSelectPerson");
    for (vcl::MenuItem* item : {MenuItemIgnore, MenuItemNewPerson, MenuItemSelectPerson})
        PopupMenu->addAction(item);
    MenuItemIgnore->OnClick = [this](QObject*) { MenuItemIgnoreClick(); };
    MenuItemNewPerson->OnClick = [this](QObject*) { MenuItemNewPersonClick(); };
    MenuItemSelectPerson->OnClick = [this](QObject*) { MenuItemSelectPersonClick(); };
}

// The form can be shown again after an aborted import, so the button's text and state are put back
// first. The identifier must be set before refreshTexts, which turns identifiers into captions.
void TFormHvxReader::FormShow() {
    setWindowTitle(localizedText("form_hvx_reader_title"));
    ButtonAbort->TextIdentifier = QStringLiteral("gen_button_abort");
    ButtonAbort->setEnabled(true);
    refreshTexts();
    for (int col = 0; col < PersonColumns; ++col)
        AdvStringGridUsers->setCell(col, 0, localizedText(personHeaderIds[col]));
    for (int col = 0; col < SkippedColumns; ++col)
        AdvStringGridSkippedMeasurements->setCell(col, 0, localizedText(skippedHeaderIds[col]));
    // No row has been chosen yet; itemOfRow answers -1 for this value, so a menu action would do
    // nothing.
    menuRow_ = -1;
    // Comes last because the flow calls back into the view, which needs the headers and captions
    // in place.
    flow_.start(hvxPath);
}

bool TFormHvxReader::FormCloseQuery() {
    // While a pass runs the user has to go through Abort; the window can close once the flow has
    // stopped polling.
    return !flow_.passRunning();
}

// The timer stops first, so that no tick polls an import being dropped. The grids are emptied
// before the flow drops its items, because their rows hold indexes into that list. The cursor is
// restored last, in case the hourglass is still on.
void TFormHvxReader::FormClose() {
    HvxThreadTimer->setEnabled(false);
    TCommon::clearGrid(AdvStringGridUsers);
    TCommon::clearGrid(AdvStringGridSkippedMeasurements);
    flow_.closed();
    setBusy(false);
}

// Captions of every localized control, and the menu item that adds "..." to its text.
void TFormHvxReader::refreshTexts() {
    refreshCaptions(this);
    for (THVMGroupBox* box : {GroupBoxProgress, GroupBoxPersons, GroupBoxSkip})
        box->updateCaption();
    for (auto* item :
         {static_cast<THVMMenuItem*>(MenuItemIgnore), static_cast<THVMMenuItem*>(MenuItemNewPerson)})
        item->updateCaption();
    MenuItemSelectPerson->setCaption(localizedText("form_hvx_reader_text21") + QStringLiteral("..."));
    // The caption's width changes with language and mode, so the label is fitted first and the
    // count then placed just after its right edge. With that edge at 150 the count starts at 156.
    LabelItemsRemaining->adjustSize();
    LabelItemsRemainingCount->move(LabelItemsRemaining->geometry().right() + 6, LabelItemsRemaining->y());
}

// --- The flow's view -----------------------------------------------------------------------------

void TFormHvxReader::showMode(ImportMode mode) {
    // Everything is hidden first, so each mode below names just what it shows and nothing of the
    // previous mode stays behind.
    for (QWidget* control : std::initializer_list<QWidget*>{GroupBoxProgress, GroupBoxPersons, GroupBoxSkip,
                                                            ButtonOK, ButtonCancel, ButtonAbort})
        control->setVisible(false);
    const bool importing = mode == ImportMode::Import;
    switch (mode) {
    case ImportMode::Scan:
    case ImportMode::Import:
        // Scan and import share one box and differ in their texts. Only the identifiers change
        // here; the captions follow in refreshTexts at the end.
        GroupBoxProgress->TextIdentifier =
            QString::fromLatin1(importing ? "form_hvx_reader_text13" : "form_hvx_reader_text10");
        LabelProgressInfo->TextIdentifier =
            QString::fromLatin1(importing ? "form_hvx_reader_text14" : "form_hvx_reader_text11");
        LabelItemsRemaining->TextIdentifier =
            QString::fromLatin1(importing ? "form_hvx_reader_text15" : "form_hvx_reader_text12");
        GroupBoxProgress->setVisible(true);
        ButtonAbort->setVisible(true);
        // QRect::right() and bottom() name the last pixel inside, hence the + 1. With the button
        // at 358, 152 and sized 110 by 25, the client area becomes 467 + 1 + 8 = 476 wide and 176
        // + 1 + 8 = 185 high.
        setClientSize(ButtonAbort->geometry().right() + 1 + margin,
                      ButtonAbort->geometry().bottom() + 1 + margin);
        break;
    case ImportMode::SkippedList:
        GroupBoxSkip->setVisible(true);
        ButtonOK->setVisible(true);
        // Cancel is hidden in this mode, so OK takes its corner. The person list has to move it
        // back, since the same form can show that list again later.
        ButtonOK->move(ButtonCancel->pos());
        setClientSize(GroupBoxSkip->geometry().right() + 1 + margin,
                      ButtonOK->geometry().bottom() + 1 + margin);
        break;
    case ImportMode::PersonList:
        GroupBoxPersons->setVisible(true);
        ButtonOK->setVisible(true);
        ButtonCancel->setVisible(true);
        // With the starting positions this gives 553 - 75 - 6 = 472, the place OK was created at.
        ButtonOK->move(ButtonCancel->x() - ButtonOK->width() - 6, ButtonCancel->y());
        setClientSize(GroupBoxPersons->geometry().right() + 1 + margin,
                      ButtonOK->geometry().bottom() + 1 + margin);
        break;
    }
    // The texts need the identifiers chosen above, and centring needs the final window size, so
    // both wait until the switch is done.
    refreshTexts();
    centerOnScreen();
}

void TFormHvxReader::setRemainingCount(int count) {
    LabelItemsRemainingCount->setText(QString::number(count));
    LabelItemsRemainingCount->adjustSize();
}

void TFormHvxReader::setBusy(bool busy) {
    // Only a change gets through, so FormClose can switch the hourglass off without knowing
    // whether a pass left it on.
    if (busy == busy_)
        return;
    busy_ = busy;
    const Qt::CursorShape shape = busy ? Qt::WaitCursor : Qt::ArrowCursor;
    vcl::setScreenCursor(shape);
    for (QWidget* control :
         std::initializer_list<QWidget*>{this, GroupBoxPersons, ProgressBar, LabelProgressInfo,
                                         LabelItemsRemaining, LabelItemsRemainingCount})
        control->setCursor(shape);
}

void TFormHvxReader::setPolling(bool polling) {
    HvxThreadTimer->setEnabled(polling);
}

// Fills the list from the flow's items, one row below the header for each, so 3 persons give 4
// rows. The parameter must be the flow's own list, because showAction reads the action from
// flow_.items() by the same index.
void TFormHvxReader::showPersons(const std::vector<HvxImportItem>& items) {
    vcl::StringGrid& grid = *AdvStringGridUsers;
    TCommon::clearGrid(AdvStringGridUsers);
    grid.beginUpdate();
    grid.setRowCount(int(items.size()) + 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int row = int(i) + 1;
        const HvxPerson& person = items[i].person;
        // The grid takes over the index object. It identifies the person after a sort, when the
        // row number no longer does.
        grid.setObject(ActionColumn, row, std::make_unique<TInteger>(std::int64_t(i)));
        grid.addButton(ActionColumn, row, selectButtonWidth, selectButtonHeight, localizedText("gen_select"));
        grid.setCell(FirstNameColumn, row, person.firstName());
        grid.setCell(LastNameColumn, row, person.lastName());
        grid.setCell(BirthDateColumn, row, shortDate(person.birthDate()));
        // Needs the index object stored above; without it the action text would stay empty.
        showAction(row);
    }
    grid.autoSizeColumns(true, columnPadding);
    // Sorting waits until the rows are complete, because the loop addresses them by position and a
    // sort would move them.
    grid.sortByColumn(LastNameColumn);
    grid.endUpdate();
}

// These rows carry no index object: nothing can be chosen in this list, so no row has to lead back
// to its item.
void TFormHvxReader::showSkipped(const std::vector<SkippedItem>& skipped) {
    vcl::StringGrid& grid = *AdvStringGridSkippedMeasurements;
    TCommon::clearGrid(AdvStringGridSkippedMeasurements);
    grid.beginUpdate();
    grid.setRowCount(int(skipped.size()) + 1);
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        const int row = int(i) + 1;
        const SkippedItem& item = skipped[i];
        grid.setCell(OwnerColumn, row, item.owner);
        grid.setCell(StartColumn, row, item.startTime.toDisplayText());
        grid.setCell(DurationColumn, row, TCommon::msToTimeText(item.duration));
        // Any reason other than a start out of range is shown with the text for a measurement that
        // is too short.
        grid.setCell(ReasonColumn, row,
                     localizedText(item.reason == SkipReason::StartOutOfRange ? "form_hvx_reader_text28"
                                                                              : "form_hvx_reader_text27"));
    }
    grid.autoSizeColumns(true, columnPadding);
    grid.sortByColumn(OwnerColumn);
    grid.endUpdate();
}

void TFormHvxReader::showMessage(const QString& textId, const QString& value, DialogIcon icon) {
    // The text is looked up first and the value put in afterwards, so each translation decides
    // where the value stands.
    showMessageBox(textWithValue(localizedText(textId), value), windowTitle(), icon, false);
}

// Posted: the flow may end the window from inside its showing.
void TFormHvxReader::closeWindow() {
    vcl::postToUiThread([this] { close(); }, this);
}

// --- The user's actions --------------------------------------------------------------------------

void TFormHvxReader::ButtonOKClick() {
    flow_.confirm();
}

// Aborting takes effect at the reader's next step, so the window stays open for a while. The
// changed caption shows that the click was taken, and the disabled button prevents a second one;
// FormShow restores both.
void TFormHvxReader::ButtonAbortClick() {
    flow_.abort();
    ButtonAbort->TextIdentifier = QStringLiteral("gen_button_aborting");
    ButtonAbort->updateCaption();
    ButtonAbort->setEnabled(false);
}

void TFormHvxReader::ButtonCancelClick() {
    close();
}

void TFormHvxReader::AdvStringGridUsersButtonClick(int, int row) {
    if (itemOfRow(row) < 0)
        return;
    // QMenu::popup returns at once and the menu click arrives later, so the row is kept in a
    // member for the handlers.
    menuRow_ = row;
    PopupMenu->popup(QCursor::pos());
}

// Gives the index into the flow's items for a grid row, or -1 for the header, a row outside the
// grid or a cell without an index. Callers test for a negative value before converting to
// std::size_t, where -1 would become a huge index.
int TFormHvxReader::itemOfRow(int row) const {
    if (row < 1 || row >= AdvStringGridUsers->rowCount())
        return -1;
    const TInteger* index = AdvStringGridUsers->object<TInteger>(ActionColumn, row);
    return index ? int(index->value) : -1;
}

// Rewrites the action cell from the flow's current item, so the flow must be changed first and
// this called afterwards, as the menu handlers do.
void TFormHvxReader::showAction(int row) {
    const int index = itemOfRow(row);
    if (index >= 0)
        AdvStringGridUsers->setCell(ActionColumn, row, actionText(flow_.items()[std::size_t(index)]));
}

void TFormHvxReader::MenuItemIgnoreClick() {
    const int index = itemOfRow(menuRow_);
    if (index < 0)
        return;
    flow_.setIgnore(std::size_t(index));
    showAction(menuRow_);
}

void TFormHvxReader::MenuItemNewPersonClick() {
    const int index = itemOfRow(menuRow_);
    if (index < 0)
        return;
    flow_.setNewPerson(std::size_t(index));
    showAction(menuRow_);
}

void TFormHvxReader::MenuItemSelectPersonClick() {
    // A local copy is used, so the result goes to the row the menu was opened for, whatever
    // happens to menuRow_ during the selection.
    const int row = menuRow_;
    const int index = itemOfRow(row);
    if (index < 0)
        return;
    // A selectPerson function that is not set counts as nobody chosen.
    const std::optional<ChosenPerson> person =
        environment_.selectPerson ? environment_.selectPerson() : std::nullopt;
    // Leaving the selection without a person makes the item a new person, even if it was ignored
    // or matched to an existing one before.
    if (person)
        flow_.setExistingPerson(std::size_t(index), person->userId, person->name);
    else
        flow_.setNewPerson(std::size_t(index));
    showAction(row);
    // A chosen display name can be longer than the text the column was sized for, so the widths
    // are worked out again.
    AdvStringGridUsers->autoSizeColumns(true, columnPadding);
}

/*
 * Builds the grid in which each recorder that was read gets a row with its serial, its log count
 * and the path its files will start with. Once the recorders are read, recordersRead hands a
 * default path to the rows, and fillRow turns a row's data into cells. A click on a cell button
 * changes the SetupRow first and then fills the grid row again from it, so the rows hold the truth
 * and the grid is a view of them. The header's items() builds the run's input from those same
 * rows, and programRun names the window that carries it out.
 */
#include "workflows/multiload/TFormMultiLoadOffline.h"

#include "platform/vcl/Design.h"
#include "platform/vcl/StringGrid.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"
#include "workflows/multiload/DeviceLoadPipeline.h"
#include "workflows/multiload/TFormMultiLoadOfflineProgress.h"

#include <QFileDialog>
#include <QFileInfo>

using namespace multiload;

TFormMultiLoadOffline* FormMultiLoadOffline = nullptr;

namespace {

// These indexes are shared by the titles, the cells, the edit rule and the click handler, and the
// column widths follow the same order.
enum OfflineColumn { OfflineDeviceColumn = 0, OfflineMeasurementsColumn = 1, OfflinePathColumn = 2 };

} // namespace

TFormMultiLoadOffline::TFormMultiLoadOffline(QWidget* owner) : LoadSetupWindow(owner) {
    setObjectName(QStringLiteral("FormMultiLoadOffline"));
    setClientSize(530, 250);
    GroupBoxSelection = vcl::create<THVMGroupBox>(this, "GroupBoxSelection", {8, 8, 514, 200},
                                                  QStringLiteral("form_multi_offline_text2"));
    TheGrid = vcl::create<vcl::StringGrid>(GroupBoxSelection, "TheGrid", {8, 22, 498, 168});
    TheGrid->setColCount(3);
    TheGrid->setRowCount(2);
    // The widths add up to 491 of the grid's 498.
    const int widths[] = {82, 111, 298};
    for (int col = 0; col < 3; ++col) {
        TheGrid->setColWidth(col, widths[col]);
        TheGrid->setSortStyle(col, vcl::SortStyle::AlphaNumericNoCase);
    }
    TheGrid->setEditing(true);
    // Row 0 holds the titles and the serial is read-only, so neither may open an editor.
    TheGrid->OnCanEditCell = [](int col, int row) {
        return row > 0 && (col == OfflineMeasurementsColumn || col == OfflinePathColumn);
    };
    // Asks the grid's edit rule instead of repeating it, so a button cannot turn up in a cell that
    // refuses editing.
    TheGrid->OnGetEditorType = [this](int col, int row) {
        return TheGrid->canEditCell(col, row) ? vcl::CellEditor::Button : vcl::CellEditor::None;
    };
    ButtonOK = vcl::create<THVMBitBtn>(this, "ButtonOK", {366, 216, 75, 25}, QStringLiteral("gen_button_ok"));
    ButtonOK->setDefault(true);
    ButtonCancel = vcl::create<THVMBitBtn>(this, "ButtonCancel", {447, 216, 75, 25},
                                           QStringLiteral("gen_button_cancel"));
    setCancelButton(ButtonCancel);

    // Evaluated at each call, so a changed OfflineSaveDir counts from the next reading of the
    // recorders on.
    saveFolder_ = [] {
        return dbApi().getString(QStringLiteral("OfflineSaveDir"), common().getFilesRootDir());
    };
    chooseSaveFile_ = [this](const QString& title, const QString& folder,
                             const QString& name) -> std::optional<QString> {
        QFileDialog dialog(this, title, folder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The chosen name is a prefix to which start time and extension are added, so a question
        // about overwriting a file of exactly this name would mislead.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.selectFile(name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front();
    };
}

LoadProgressWindow* TFormMultiLoadOffline::programRun() const {
    return FormMultiLoadOfflineProgress;
}

void TFormMultiLoadOffline::FormShow() {
    TheGrid->setCell(OfflineDeviceColumn, 0, localizedText("form_multi_offline_text3"));
    TheGrid->setCell(OfflineMeasurementsColumn, 0, localizedText("form_multi_offline_text4"));
    TheGrid->setCell(OfflinePathColumn, 0, localizedText("form_multi_offline_text5"));
    LoadSetupWindow::FormShow();
}

void TFormMultiLoadOffline::recordersRead() {
    closeWaitWindow();
    showRows({}, defaultDestination(saveFolder_()));
}

// A recorder without logs shows its serial, 0 and "-" and gets no buttons, as there is nothing to
// choose or save.
void TFormMultiLoadOffline::fillRow(const SetupRow& row, int gridRow) {
    TheGrid->setCell(OfflineDeviceColumn, gridRow, row.device->info.serial);
    TheGrid->setCell(OfflineMeasurementsColumn, gridRow, QString::number(row.device->logs.size()));
    TheGrid->setCell(OfflinePathColumn, gridRow, QStringLiteral("-"));
    if (row.device->logs.empty())
        return;
    TheGrid->setCell(OfflinePathColumn, gridRow, row.path);
    addCellButton(OfflineMeasurementsColumn, gridRow);
    addCellButton(OfflinePathColumn, gridRow);
}

void TFormMultiLoadOffline::TheGridButtonClick(int col, int gridRow) {
    SetupRow* row = rowItem(gridRow);
    if (!row)
        return;
    if (col == OfflineMeasurementsColumn) {
        chooseMeasurements(*row, 0);
        return;
    }
    if (col != OfflinePathColumn)
        return;
    // Splits the prefix from its folder: /data/group/firstname_lastname opens the dialog in
    // /data/group with firstname_lastname as the name.
    const QFileInfo current(row->path);
    const std::optional<QString> chosen =
        chooseSaveFile_(localizedText("form_multi_offline_text6"), current.path(), current.fileName());
    if (!chosen)
        return;
    // The prefix names files inside the chosen folder only.
    if (!destinationOf(*chosen)) {
        // The row keeps its former path when the new one is refused, for instance /data/group/a:b.
        showMessageBox(QStringLiteral("form_multi_offline_bad_prefix"),
                       QStringLiteral("form_multi_offline_text1"), DialogIcon::Warning, true);
        return;
    }
    row->path = *chosen;
    fillRow(*row, gridRow);
    fitGrid();
}

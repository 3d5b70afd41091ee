/*
 * Shows a LogList in a string grid and carries the user's ticks and edited starts back into it.
 * The constructor and setHeaders prepare the columns, fill builds the rows with tick boxes, ids,
 * durations and marks, and showStarts adds the start and end texts with their colours, so it has
 * to follow fill. startEdited and readTicks find the list row by the id that fill stored in the
 * grid row, while showStarts goes by position.
 */
#include "recorders/reading/LogGrid.h"

#include "platform/core/DateTime.h"
#include "platform/vcl/ControlGrowth.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QApplication>
#include <QLocale>
#include <QPalette>

namespace {

// The editor shows what the cells show: the short date with a four-digit year and the time.
QString editorFormat() {
    QString format = displayLocale().dateFormat(QLocale::ShortFormat);
    // The replacement changes each "yy" it finds, so a format that already has "yyyy" would end up
    // with eight letters; "dd/MM/yy" becomes "dd/MM/yyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format + QStringLiteral(" HH:mm:ss");
}

} // namespace

LogGrid::LogGrid(vcl::StringGrid& grid, Layout layout) : grid_(grid), layout_(layout) {
    const bool withReset = layout_ == Layout::WithResetColumn;
    grid_.setColCount(withReset ? 6 : 5);
    grid_.setEditing(true);
    grid_.setRowSelect(false);
    // With the reset column the start and end share the width, so that both show whole.
    grid_.setColWidth(tickColumn, withReset ? 70 : 130);
    grid_.setColWidth(startColumn, withReset ? 145 : 130);
    grid_.setColWidth(durationColumn, 70);
    grid_.setColWidth(endColumn, withReset ? 145 : 130);
    if (withReset)
        grid_.setColWidth(resetColumn, 60);
    grid_.setColWidth(loadedColumn(), withReset ? 64 : 50);
    // Editing is on for the whole grid, so this narrows it to the start column and to cells with a
    // tick box; a row that cannot be ticked offers no editor in the tick column.
    grid_.OnCanEditCell = [this](int col, int row) {
        return col == startColumn || grid_.hasCheckBox(col, row);
    };
    grid_.OnGetEditorType = [](int col, int) {
        return col == tickColumn    ? vcl::CellEditor::CheckBox
               : col == startColumn ? vcl::CellEditor::DateTime
                                    : vcl::CellEditor::None;
    };
}

void LogGrid::setHeaders() {
    grid_.setDateTimeFormat(editorFormat());
    grid_.setCell(tickColumn, 0, localizedText(QStringLiteral("form_hartwatch_reader_text1")));
    grid_.setCell(startColumn, 0, localizedText(QStringLiteral("gen_start_time")));
    grid_.setCell(durationColumn, 0, localizedText(QStringLiteral("gen_duration")));
    grid_.setCell(endColumn, 0, localizedText(QStringLiteral("gen_end_time")));
    if (layout_ == Layout::WithResetColumn)
        grid_.setCell(resetColumn, 0, localizedText(QStringLiteral("form_hartwatch_reader_text2")));
    grid_.setCell(loadedColumn(), 0, localizedText(QStringLiteral("form_dezuriv_reader_text17")));
    grid_.widenColumnsToTexts();
    vcl::growToShowAllColumns(grid_);
}

void LogGrid::fill(const LogList& list) {
    grid_.beginUpdate();
    // Clearing first matters because a row that is not tickable sets no tick box, and so would not
    // replace one left from an earlier fill.
    TCommon::clearGrid(&grid_);
    grid_.setRowCount(int(list.size()) + 1);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const LogRow& row = list.row(i);
        const int r = int(i) + 1;
        if (row.tickable)
            grid_.addCheckBox(tickColumn, r, row.ticked);
        // Each row gets its id, tickable or not, so that a start can be edited in rows without a
        // tick box as well.
        grid_.setObject(tickColumn, r, std::make_unique<TInteger>(row.id));
        // A log that ends before it starts has no duration to show; its row says why it cannot
        // be loaded where the tick box would be.
        if (row.endsBeforeStart)
            grid_.setCell(tickColumn, r,
                          localizedText(QStringLiteral("form_hartwatch_reader_ends_before_start")));
        grid_.setCell(durationColumn, r,
                      row.endsBeforeStart ? QString() : TCommon::msToTimeText(row.listedDurationMs));
        if (layout_ == Layout::WithResetColumn) {
            grid_.setCell(resetColumn, r, row.noEnd ? QStringLiteral("X") : QString());
            grid_.setCellAlignment(resetColumn, r, Qt::AlignCenter);
        }
        grid_.setCell(loadedColumn(), r, row.loaded ? QStringLiteral("X") : QString());
        grid_.setCellAlignment(tickColumn, r, Qt::AlignCenter);
        grid_.setCellAlignment(loadedColumn(), r, Qt::AlignCenter);
    }
    grid_.endUpdate();
}

void LogGrid::showStarts(const LogList& list, const LogList::StartCheck& isValidStart) {
    const QPalette palette = QApplication::palette();
    grid_.beginUpdate();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const LogRow& row = list.row(i);
        // Rows are matched by position, so the list must keep the order it had in fill; editing or
        // shifting starts does not re-sort it.
        const int r = int(i) + 1;
        grid_.setCell(startColumn, r, row.start().toDisplayText());
        grid_.setCell(endColumn, r, row.end().toDisplayText());
        const bool valid = isValidStart(row.start());
        // Both colours are written for valid rows too, which clears the red from a start that has
        // since been corrected.
        grid_.setCellColor(startColumn, r, valid ? palette.color(QPalette::Base) : QColor(Qt::red));
        grid_.setCellFontColor(startColumn, r, valid ? palette.color(QPalette::Text) : QColor(Qt::white));
    }
    grid_.widenColumnsToTexts();
    grid_.endUpdate();
    vcl::growToShowAllColumns(grid_);
}

void LogGrid::readTicks(LogList& list) const {
    for (int r = 1; r < grid_.rowCount(); ++r) {
        // A row without a tick box counts as unticked, and a row without an id is skipped.
        if (const auto index = listIndex(list, r))
            list.setTicked(*index, grid_.hasCheckBox(tickColumn, r) && grid_.isChecked(tickColumn, r));
    }
}

void LogGrid::setAllTicked(bool ticked) {
    for (int r = 1; r < grid_.rowCount(); ++r) {
        if (grid_.hasCheckBox(tickColumn, r))
            grid_.setChecked(tickColumn, r, ticked);
    }
}

std::optional<std::size_t> LogGrid::listIndex(const LogList& list, int row) const {
    const TInteger* key = grid_.object<TInteger>(tickColumn, row);
    if (key == nullptr)
        return std::nullopt;
    return list.indexOf(std::uint32_t(key->value));
}

void LogGrid::toggleAll(THVMButton& button, LogList& list) {
    // The button's text identifier is the state: it names what the next click does. At
    // "gen_button_selectall" the click ticks all and the identifier turns to
    // "gen_button_unselectall"; any other value clears the ticks and turns it back.
    const bool select = button.TextIdentifier == QStringLiteral("gen_button_selectall");
    button.TextIdentifier =
        select ? QStringLiteral("gen_button_unselectall") : QStringLiteral("gen_button_selectall");
    button.updateCaption();
    setAllTicked(select);
    list.setAllTicked(select);
}

void LogGrid::startEdited(LogList& list, int col, int row, TDateTime value,
                          const LogList::StartCheck& isValidStart) {
    if (col != startColumn)
        return;
    if (const auto index = listIndex(list, row)) {
        // The edited row keeps its place even when the new start is later than the next row's, as
        // showStarts needs.
        list.editStart(*index, value);
        showStarts(list, isValidStart);
    }
}

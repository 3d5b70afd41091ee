#pragma once

#include "recorders/reading/LogList.h"

#include <optional>

class THVMButton;
namespace vcl {
class StringGrid;
}

// Recorder reading: a log list shown in the list windows' grid. Grid row i + 1 shows list row i;
// column 0 holds the tick box (loadable rows only) and the measurement id, 1 the start (edited
// with the date-time editor), 2 the listed duration, 3 the end, then (first generation only) "X"
// for a log whose recorder was reset, and last "X" for a loaded log.
class LogGrid {
public:
    enum class Layout { Standard, WithResetColumn };

    static constexpr int tickColumn = 0;
    static constexpr int startColumn = 1;
    static constexpr int durationColumn = 2;
    static constexpr int endColumn = 3;
    static constexpr int resetColumn = 4; // WithResetColumn only

    // Sets up the columns and the editing rules of the grid.
    explicit LogGrid(vcl::StringGrid& grid, Layout layout = Layout::Standard);

    int loadedColumn() const { return layout_ == Layout::WithResetColumn ? 5 : 4; }

    void setHeaders();
    void fill(const LogList& list);
    // Start and end texts of every row, and red starts where they are invalid.
    void showStarts(const LogList& list, const LogList::StartCheck& isValidStart);
    // The ticks as the user left them.
    void readTicks(LogList& list) const;
    void setAllTicked(bool ticked);
    // The select-all button: ticks every tick box, or clears them all, and turns its caption.
    void toggleAll(THVMButton& button, LogList& list);
    // A start edited in the grid: the row's end follows and the starts are coloured again.
    void startEdited(LogList& list, int col, int row, TDateTime value,
                     const LogList::StartCheck& isValidStart);
    // The list row of a grid row, by the measurement id the row holds.
    std::optional<std::size_t> listIndex(const LogList& list, int row) const;

private:
    vcl::StringGrid& grid_;
    Layout layout_;
};

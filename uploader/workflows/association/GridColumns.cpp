/*
 * Fits columns to their content first, then widens those below their designed width; columns
 * without one stay fitted.
 */
#include "workflows/association/GridColumns.h"

#include "platform/vcl/StringGrid.h"

#include <algorithm>

void fitColumns(vcl::StringGrid& grid, const std::vector<int>& designedWidths) {
    grid.autoSizeColumns(true, 4);
    for (int col = 0; col < grid.colCount() && col < int(designedWidths.size()); ++col)
        grid.setColWidth(col, std::max(grid.colWidth(col), designedWidths[std::size_t(col)]));
}

#pragma once

#include <vector>

namespace vcl {
class StringGrid;
}

// Gives every column its designed width, or more when its header or a cell needs more.
void fitColumns(vcl::StringGrid& grid, const std::vector<int>& designedWidths);

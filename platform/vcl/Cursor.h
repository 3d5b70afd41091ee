#pragma once

#include <Qt>

namespace vcl {

// The screen cursor: an hourglass (Qt::WaitCursor) or any other shape over every window of the
// program; Qt::ArrowCursor gives each window its own cursor back.
void setScreenCursor(Qt::CursorShape shape);
Qt::CursorShape screenCursor();

// Hourglass for one scope.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    Qt::CursorShape previous_;
};

} // namespace vcl

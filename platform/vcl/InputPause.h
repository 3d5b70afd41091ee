#pragma once

#include "platform/vcl/Cursor.h"

#include <QPointer>
#include <QWidget>
#include <vector>

namespace vcl {

// While it lives, the program's visible windows take no input and the hourglass shows, so a wait
// that keeps the event loop running starts nothing new; the windows it disabled come back
// enabled.
class InputPause {
public:
    InputPause();
    ~InputPause();
    InputPause(const InputPause&) = delete;
    InputPause& operator=(const InputPause&) = delete;

private:
    vcl::BusyCursor busy_;
    std::vector<QPointer<QWidget>> paused_;
};

} // namespace vcl

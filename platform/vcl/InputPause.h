#pragma once

#include "platform/vcl/Cursor.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace vcl {

// While it lives, the program's visible windows take no input and the hourglass shows, so a wait
// that keeps the event loop running starts nothing new; the windows it disabled come back
// enabled. Those windows cannot be closed meanwhile either, by their close box (Alt+F4) or by
// code: the handler that waits may still use what a close would free. Windows shown during the
// wait (a box) are not paused.
class InputPause {
public:
    InputPause();
    ~InputPause();
    InputPause(const InputPause&) = delete;
    InputPause& operator=(const InputPause&) = delete;

private:
    // Refuses the close events of the windows it watches.
    class CloseRefusal : public QObject {
    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;
    };

    vcl::BusyCursor busy_;
    CloseRefusal refusal_;
    std::vector<QPointer<QWidget>> paused_;
};

} // namespace vcl

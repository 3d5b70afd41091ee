#pragma once

#include "platform/vcl/Events.h"

#include <QPushButton>

namespace vcl {

// A push button. A click sets the window's modal result to ModalResult when that is not 0 (the
// window then closes after the handler) and runs OnClick. setDefault(true) makes Enter press it;
// Form::setCancelButton makes Escape press it.
class Button : public QPushButton {
    Q_OBJECT

public:
    explicit Button(QWidget* parent = nullptr);

    int ModalResult = 0;
    NotifyEvent OnClick;
};

} // namespace vcl

/*
 * Turns a Qt click into a modal result for the window and a guarded call of the handler.
 */
#include "platform/vcl/Button.h"

#include "platform/vcl/Form.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/ProgramEnd.h"

namespace vcl {

Button::Button(QWidget* parent) : QPushButton(parent) {
    // Once the program is ending a click starts nothing.
    connect(this, &QPushButton::clicked, this, [this] {
        if (programEndRequested())
            return;
        // The form gets its result before OnClick runs; a window that is not a Form is left alone.
        if (ModalResult != 0)
            if (auto* form = qobject_cast<Form*>(window()))
                form->setModalResult(ModalResult);
        if (OnClick)
            runGuarded([this] { OnClick(this); });
    });
}

} // namespace vcl

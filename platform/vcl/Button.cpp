#include "platform/vcl/Button.h"

#include "platform/vcl/Form.h"
#include "platform/vcl/HandlerGuard.h"

namespace vcl {

Button::Button(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, [this] {
        if (ModalResult != 0)
            if (auto* form = qobject_cast<Form*>(window()))
                form->setModalResult(ModalResult);
        if (OnClick)
            runGuarded([this] { OnClick(this); });
    });
}

} // namespace vcl

#pragma once

#include <QLatin1String>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <utility>

// Building a window from its design: each control is created as a child of its parent, named as
// in the design (tests and the unattended runs find controls by these names) and put at its
// designed place, in one line per control:
//
//     ButtonOK = vcl::create<THVMButton>(this, "ButtonOK", {236, 270, 75, 25},
//     QStringLiteral("gen_button_ok"));
//
// Arguments after the place go to the control's constructor after the parent. A QPoint places a
// control that sizes itself (labels that fit their caption). The window itself takes the
// designed font with Form::useDesignedFont.
namespace vcl {

// Names an object as in the design: menus, actions and other parts without a place.
template <class Object> Object* named(Object* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

template <class Control, class... Args>
Control* create(QWidget* parent, const char* name, const QRect& geometry, Args&&... args) {
    auto* control = named(new Control(parent, std::forward<Args>(args)...), name);
    control->setGeometry(geometry);
    return control;
}

template <class Control, class... Args>
Control* create(QWidget* parent, const char* name, const QPoint& position, Args&&... args) {
    auto* control = named(new Control(parent, std::forward<Args>(args)...), name);
    control->move(position);
    return control;
}

} // namespace vcl

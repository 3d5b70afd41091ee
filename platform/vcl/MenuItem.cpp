/*
 * Passes an action's trigger on to OnClick, and builds radio groups from QActionGroup objects kept
 * under the items' common parent.
 */
#include "platform/vcl/MenuItem.h"

#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/ProgramEnd.h"

#include <QActionGroup>

namespace vcl {

MenuItem::MenuItem(QObject* parent) : QAction(parent) {
    connect(this, &QAction::triggered, this, [this] {
        if (OnClick && !programEndRequested())
            runGuarded([this] { OnClick(this); });
    });
}

void MenuItem::setRadioItem(int groupIndex) {
    QObject* owner = parent();
    if (!owner || groupIndex < 0)
        return;
    // Index 2 gives "radio-items-2": the first item creates the group under that name and later
    // ones find it. An item without a parent has nowhere to look, hence the return above.
    const QString name = QStringLiteral("radio-items-%1").arg(groupIndex);
    auto* group = owner->findChild<QActionGroup*>(name, Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QActionGroup(owner);
        group->setObjectName(name);
        group->setExclusive(true);
    }
    radioGroup_ = groupIndex;
    setCheckable(true);
    group->addAction(this);
}

} // namespace vcl

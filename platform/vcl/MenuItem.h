#pragma once

#include "platform/vcl/Events.h"

#include <QAction>

namespace vcl {

// A menu item. Radio items of one group (same parent object, same group index) are exclusive:
// choosing one unchecks the others. OnClick runs when the user chooses the item.
class MenuItem : public QAction {
    Q_OBJECT

public:
    explicit MenuItem(QObject* parent = nullptr);

    void setCaption(const QString& caption) { setText(caption); }
    QString caption() const { return text(); }

    void setRadioItem(int groupIndex);
    bool isRadioItem() const { return radioGroup_ >= 0; }

    NotifyEvent OnClick;

private:
    int radioGroup_ = -1;
};

} // namespace vcl

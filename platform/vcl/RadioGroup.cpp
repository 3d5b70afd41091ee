/*
 * Keeps a list of radio buttons whose ids in the button group equal their positions in the list,
 * so the checked id serves directly as the chosen index.
 */
#include "platform/vcl/RadioGroup.h"

#include "platform/vcl/HandlerGuard.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vcl {

RadioGroup::RadioGroup(QWidget* parent)
    : QGroupBox(parent), group_(new QButtonGroup(this)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(8, 4, 8, 4);
    layout_->setSpacing(0);
    // idClicked comes from the user's clicks alone, so setItemIndex() changes the choice without
    // running OnClick.
    connect(group_, &QButtonGroup::idClicked, this, [this] {
        if (OnClick)
            runGuarded([this] { OnClick(this); });
    });
}

void RadioGroup::setItems(const QStringList& items) {
    clearItems();
    for (const QString& item : items)
        addItem(item);
}

void RadioGroup::addItem(const QString& item) {
    auto* button = new QRadioButton(item, this);
    // The id is taken before the button joins buttons_, so the first gets 0 and the next 1.
    group_->addButton(button, count());
    layout_->addWidget(button);
    buttons_.push_back(button);
}

void RadioGroup::clearItems() {
    for (QRadioButton* button : buttons_) {
        group_->removeButton(button);
        delete button;
    }
    buttons_.clear();
}

QStringList RadioGroup::items() const {
    QStringList result;
    for (const QRadioButton* button : buttons_)
        result << button->text();
    return result;
}

int RadioGroup::itemIndex() const {
    return group_->checkedId();
}

void RadioGroup::setItemIndex(int index) {
    if (index >= 0 && index < count()) {
        buttons_[index]->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while all
    // are cleared.
    group_->setExclusive(false);
    for (QRadioButton* button : buttons_)
        button->setChecked(false);
    group_->setExclusive(true);
}

} // namespace vcl

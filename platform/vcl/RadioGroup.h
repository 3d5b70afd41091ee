#pragma once

#include "platform/vcl/Events.h"

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

namespace vcl {

// A captioned group of radio buttons, one per item, with the index of the chosen item
// (-1 when none is chosen, always -1 for an empty list). OnClick runs when the user picks one.
class RadioGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit RadioGroup(QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    void addItem(const QString& item);
    void clearItems();
    QStringList items() const;
    int count() const { return static_cast<int>(buttons_.size()); }

    int itemIndex() const;
    void setItemIndex(int index);

    NotifyEvent OnClick;

private:
    QButtonGroup* group_;
    QVBoxLayout* layout_;
    std::vector<QRadioButton*> buttons_;
};

} // namespace vcl

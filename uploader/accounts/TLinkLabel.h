#pragma once

#include "platform/vcl/Events.h"
#include "shell/controls/LocalizedControls.h"

// A localized label that acts as a link: hand cursor, underlined, OnClick on a left click while
// enabled.
class TLinkLabel : public THVMLabel {
    Q_OBJECT

public:
    explicit TLinkLabel(QWidget* parent = nullptr, const QString& textIdentifier = {});

    vcl::NotifyEvent OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

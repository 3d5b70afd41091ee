#pragma once

#include "platform/vcl/Events.h"

#include <QTabWidget>

namespace vcl {

class TabSheet;

// Tabbed pages; OnChange runs when the user switches pages.
class PageControl : public QTabWidget {
    Q_OBJECT

public:
    explicit PageControl(QWidget* parent = nullptr);

    int pageCount() const { return count(); }
    TabSheet* page(int index) const;
    TabSheet* activePage() const;
    void setActivePage(TabSheet* page);

    NotifyEvent OnChange;
};

// One page of a PageControl, with the caption of its tab.
class TabSheet : public QWidget {
    Q_OBJECT

public:
    explicit TabSheet(PageControl* pageControl = nullptr);

    void setPageControl(PageControl* pageControl);
    PageControl* pageControl() const { return pageControl_; }
    int pageIndex() const;

    void setCaption(const QString& caption);
    QString caption() const { return caption_; }
    void setTabVisible(bool visible);

private:
    PageControl* pageControl_ = nullptr;
    QString caption_;
};

} // namespace vcl

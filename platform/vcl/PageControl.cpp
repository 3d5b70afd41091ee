/*
 * Links tab pages and their control from the page's side: a TabSheet adds and removes itself and
 * keeps its caption, while PageControl finds pages through QTabWidget and reports switches made by
 * clicking.
 */
#include "platform/vcl/PageControl.h"

#include "platform/vcl/HandlerGuard.h"

#include <QTabBar>

namespace vcl {

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {
    // Runs after the click has switched the page; switches made by code raise nothing.
    connect(tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        // The tab bar emits this signal before it switches, so currentIndex() is still the old
        // page and a click on the current tab raises nothing.
        if (index < 0 || index == currentIndex())
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (OnChange)
                    runGuarded([this] { OnChange(this); });
            },
            Qt::QueuedConnection);
    });
}

// Null for an index out of range or a page that is no TabSheet.
TabSheet* PageControl::page(int index) const {
    return qobject_cast<TabSheet*>(widget(index));
}

TabSheet* PageControl::activePage() const {
    return qobject_cast<TabSheet*>(currentWidget());
}

void PageControl::setActivePage(TabSheet* page) {
    setCurrentWidget(page);
}

TabSheet::TabSheet(PageControl* pageControl) {
    setPageControl(pageControl);
}

void TabSheet::setPageControl(PageControl* pageControl) {
    if (pageControl_ == pageControl)
        return;
    // removeTab() does not delete the page, so it can join another control.
    if (pageControl_)
        pageControl_->removeTab(pageControl_->indexOf(this));
    pageControl_ = pageControl;
    if (pageControl_)
        pageControl_->addTab(this, caption_);
}

int TabSheet::pageIndex() const {
    return pageControl_ ? pageControl_->indexOf(this) : -1;
}

void TabSheet::setCaption(const QString& caption) {
    // Kept here so that a page without a control can hand it to addTab() later.
    caption_ = caption;
    if (pageControl_)
        pageControl_->setTabText(pageIndex(), caption);
}

void TabSheet::setTabVisible(bool visible) {
    if (pageControl_)
        pageControl_->setTabVisible(pageIndex(), visible);
}

} // namespace vcl

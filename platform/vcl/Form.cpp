/*
 * Runs a window's life on top of QDialog. showModal() spins the event loop, setModalResult()
 * queues a close, and closeEvent() asks the window, settles modalResult_ and lets the hide end
 * exec(). The Form... hooks run through runGuarded(), so what they throw is reported and does not
 * pass through Qt. Size changes end in applyAnchors(), which places children from the margins that
 * anchor() stored.
 */
#include "platform/vcl/Form.h"

#include "platform/vcl/ControlGrowth.h"
#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/ProgramEnd.h"
#include "platform/vcl/ProgramName.h"
#include "platform/vcl/Prompts.h"
#include "platform/vcl/StringGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>

namespace vcl {

// The pointer turns null when the child is destroyed, so entries need no removal. The margins are
// pixels between the child's edges and its parent's, taken once in anchor().
struct Form::Anchored {
    QPointer<QWidget> widget;
    int anchors;
    int rightMargin;
    int bottomMargin;
};

Form::Form(QWidget* owner) : QDialog(owner) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

Form::~Form() = default;

int Form::showModal() {
    // A result left from an earlier show must not answer this one.
    modalResult_ = mrNone;
    if (!programEndRequested()) {
        // showingModal_ is still false here, so a result set by the answerer is only stored and
        // queues no close.
        if (Prompts* answerer = prompts(); answerer && answerer->answerModal(*this))
            return modalResult_ != mrNone ? modalResult_ : mrCancel;
        showingModal_ = true;
        exec();
        showingModal_ = false;
    }
    // Checked again because the end may have been requested while exec() ran; it then overrides
    // whatever result was chosen.
    if (programEndRequested()) {
        modalResult_ = mrEnded;
        runGuarded([this] { FormEnded(); });
        return mrEnded;
    }
    return modalResult_ != mrNone ? modalResult_ : mrCancel;
}

void Form::setModalResult(int result) {
    modalResult_ = result;
    // Queued so that the handler setting the result finishes first. closeForModalResult() checks
    // the state again, since by then the window may be closed or the result back at mrNone.
    if (result != mrNone && showingModal_)
        QMetaObject::invokeMethod(this, &Form::closeForModalResult, Qt::QueuedConnection);
}

void Form::closeForModalResult() {
    if (showingModal_ && isVisible() && modalResult_ != mrNone)
        close();
}

void Form::setClientSize(int width, int height) {
    if (sizeable_)
        resize(width, height);
    else
        setFixedSize(width, height);
    // Qt holds back the resize event of a hidden window until it is shown, so the children are
    // placed here at once.
    applyAnchors();
}

void Form::useDesignedFont(int pointSize, const QString& family) {
    QFont designed = font();
    if (!family.isEmpty())
        designed.setFamily(family);
    designed.setPointSize(pointSize);
    setFont(designed);
}

void Form::setSizeable(bool sizeable) {
    sizeable_ = sizeable;
    if (sizeable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(size());
    }
}

void Form::centerOnScreen() {
    const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target)
        return;
    const QRect area = target->availableGeometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

int Form::widthShowingTitle() const {
    if (windowTitle().isEmpty())
        return 0;
    // Window systems draw titles in a bold application font, with the program's name after the
    // window's own title; the bar also holds the window's icon and up to three buttons, each about
    // as wide as the bar is high.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    // With a title bar 30 pixels high this reserves 4 * 30 = 120 pixels beside the text.
    constexpr int iconAndButtons = 4;
    const int barHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return QFontMetrics(titleFont).horizontalAdvance(titleBarText(windowTitle())) +
           iconAndButtons * barHeight;
}

// Qt hides a visible window when its flags change, so set this before showing it or show it again
// afterwards.
void Form::setCloseBox(bool shown) {
    closeBox_ = shown;
    setWindowFlag(Qt::WindowCloseButtonHint, shown);
    setWindowFlag(Qt::WindowSystemMenuHint, shown);
}

void Form::setStayOnTop(bool onTop) {
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
}

void Form::anchor(QWidget* child, int anchors) {
    const QWidget* parent = child->parentWidget();
    const QSize parentSize = parent ? parent->size() : QSize();
    // QRect::right() is x + width - 1, hence the extra - 1: a child at x 236 and 75 wide has
    // right() 310, which in a parent 320 wide leaves a margin of 9.
    anchored_.push_back({child, anchors, parentSize.width() - child->geometry().right() - 1,
                         parentSize.height() - child->geometry().bottom() - 1});
}

void Form::applyAnchors() {
    for (const Anchored& entry : anchored_) {
        QWidget* child = entry.widget;
        if (!child || !child->parentWidget())
            continue;
        const QSize parentSize = child->parentWidget()->size();
        QRect box = child->geometry();
        const int right = parentSize.width() - entry.rightMargin;
        const int bottom = parentSize.height() - entry.bottomMargin;
        // Both edges anchored stretch the child, the right edge alone moves it. With margin 9 and
        // a parent grown to 400, right() becomes 390: the child at x 236 is then 155 wide, or
        // still 75 wide at x 316.
        if (entry.anchors & AnchorRight) {
            if (entry.anchors & AnchorLeft)
                box.setRight(right - 1);
            else
                box.moveRight(right - 1);
        }
        if (entry.anchors & AnchorBottom) {
            if (entry.anchors & AnchorTop)
                box.setBottom(bottom - 1);
            else
                box.moveBottom(bottom - 1);
        }
        child->setGeometry(box);
    }
}

void Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored,
    // and do not count as a new show.
    if (!event->spontaneous()) {
        runGuarded([this] { FormShow(); });
        // The window grows until its grids' header titles and its caption, set as it is shown,
        // read whole.
        for (StringGrid* grid : findChildren<StringGrid*>()) {
            if (grid->isVisibleTo(this)) {
                grid->fitColumnsToTitles();
                growToShowAllColumns(*grid);
            }
        }
        widenWindow(*this, widthShowingTitle() - width());
        // And taller until its wrapped labels read whole in the font it has.
        growWrappedLabels(*this);
    }
}

void Form::closeEvent(QCloseEvent* event) {
    if (!isVisible()) {
        event->accept();
        return;
    }
    // A spontaneous close comes from the window system; close() called by code gets through even
    // without a close box.
    if (event->spontaneous() && !closeBox_) {
        event->ignore();
        return;
    }
    // Stays true when FormCloseQuery() throws, so a failing query does not keep the window open.
    bool allowed = true;
    runGuarded([&] { allowed = FormCloseQuery(); });
    if (!allowed) {
        // Otherwise the refused choice would linger and be returned by a later close that made
        // none.
        if (showingModal_)
            modalResult_ = mrNone;
        event->ignore();
        return;
    }
    runGuarded([this] { FormClose(); });
    // Comes after FormClose(), which may still set a result.
    if (showingModal_ && modalResult_ == mrNone)
        modalResult_ = mrCancel;
    event->accept();
}

void Form::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The key is consumed even without a usable button, because QDialog would answer Escape
        // with reject() and close the window.
        if (cancelButton_ && cancelButton_->isVisible() && cancelButton_->isEnabled())
            cancelButton_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    applyAnchors();
}

// Leaves out QDialog::accept(), which would hide the window without a close event and so skip
// FormCloseQuery() and FormClose().
void Form::accept() {
    setModalResult(mrOk);
}

void Form::reject() {
    close();
}

} // namespace vcl

#pragma once

#include <QDialog>
#include <vector>

class QAbstractButton;
class QPushButton;

namespace vcl {

// Modal results of windows and buttons. mrEnded: the program was asked to end while the window
// was open or about to show (ProgramEnd.h); it is no choice.
enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrEnded = 100 };

// Edges a child keeps its distance to when its parent is resized.
enum Anchor : int { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

// Base of the program's windows. Windows are created once, shown and hidden many times, shown
// modally with showModal() or non-modally with show(), and closed with close():
// - FormShow() runs whenever the window becomes visible;
// - FormCloseQuery() may refuse a close (by the user or by code); FormClose() runs before hiding;
// - closing a hidden window does nothing;
// - a modal show ends when the window closes; setModalResult() closes it after the current
//   handler; a close without a result answers mrCancel;
// - once the program's end was requested a modal show answers mrEnded: a window not yet shown
//   is not shown, an open one ends with the event loops; FormEnded() then runs, for windows
//   whose callers read answers of their own;
// - Enter presses the default button, Escape the cancel button (nothing when there is none);
// - the window has a fixed client size unless made sizeable.
// Children placed at pixel positions follow the client size through anchor().
class Form : public QDialog {
    Q_OBJECT

public:
    explicit Form(QWidget* owner = nullptr);
    ~Form() override;

    // Shows the window modally (or lets the installed Prompts answer it) and returns the result.
    int showModal();
    bool isShowingModal() const { return showingModal_; }
    int modalResult() const { return modalResult_; }
    void setModalResult(int result);

    void setClientSize(int width, int height);
    void setClientWidth(int width) { setClientSize(width, clientHeight()); }
    void setClientHeight(int height) { setClientSize(clientWidth(), height); }
    int clientWidth() const { return width(); }
    int clientHeight() const { return height(); }
    void setSizeable(bool sizeable);
    void centerOnScreen();
    // The width at which the title bar shows the whole caption beside its icon and buttons.
    int widthShowingTitle() const;

    // The window's font as designed: the point size, and the family where the platform has it.
    void useDesignedFont(int pointSize, const QString& family = QString());

    void setCloseBox(bool shown);
    bool hasCloseBox() const { return closeBox_; }
    void setStayOnTop(bool onTop);

    // Escape clicks this button when it is visible and enabled.
    void setCancelButton(QAbstractButton* button) { cancelButton_ = button; }
    QAbstractButton* cancelButton() const { return cancelButton_; }

    // The child keeps its distances to the anchored edges of its parent as the client size
    // changes; call it once the window and the child have their designed geometry.
    void anchor(QWidget* child, int anchors);

protected:
    virtual void FormShow() {}
    virtual bool FormCloseQuery() { return true; }
    virtual void FormClose() {}
    virtual void FormEnded() {}

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public Q_SLOTS:
    void accept() override;
    void reject() override;

private:
    struct Anchored;
    void applyAnchors();
    void closeForModalResult();

    int modalResult_ = mrNone;
    bool showingModal_ = false;
    bool sizeable_ = false;
    bool closeBox_ = true;
    QAbstractButton* cancelButton_ = nullptr;
    std::vector<Anchored> anchored_;
};

} // namespace vcl

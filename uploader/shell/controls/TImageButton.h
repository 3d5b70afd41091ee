#pragma once

#include "platform/vcl/Events.h"
#include "shell/controls/LocalizedFamily.h"

#include <QFrame>
#include <QPixmap>

class QLabel;

// A flat picture button: raised edge while the mouse is over it, a lowered edge and the picture
// shifted one pixel right and down while a mouse button is held on it. OnClick runs for clicks on
// the picture and on its one-pixel margin, after the button has been released.
class TImageButton : public QFrame, public LocalizedHint<TImageButton> {
    Q_OBJECT

public:
    enum class Bevel { None, Raised, Lowered };

    explicit TImageButton(QWidget* parent = nullptr);
    static const std::vector<TImageButton*>& allTImageButtons() { return liveInstances(); }

    QPixmap GetPicture() const { return picture_; }
    void SetPicture(const QPixmap& picture);
    void SetEnabled(bool enabled);
    void scale();

    Bevel bevel() const { return bevel_; }
    bool isPressed() const { return pressed_; }

    void PanelMouseEnter() { setBevel(Bevel::Raised); }
    void PanelMouseLeave() { setBevel(Bevel::None); }
    void doMouseDown();
    void doMouseUp();

    QLabel* ButtonImage;
    vcl::NotifyEvent OnClick;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setBevel(Bevel bevel);

    QPixmap picture_;
    Bevel bevel_ = Bevel::None;
    bool pressed_ = false;
};

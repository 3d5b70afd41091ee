/*
 * Checks a picture button that has a flat, raised or lowered edge and moves its picture by one
 * pixel while held. Hover and press handlers are called directly to pin the look after each step,
 * then simulated mouse input checks when OnClick runs. Press and release must tolerate repeats, or
 * the picture would drift.
 */
#include "shell/controls/TImageButton.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(TImageButton, PressAndReleaseShiftThePictureOnce) {
    TImageButton button;
    button.show();
    button.resize(40, 30);
    EXPECT_EQ(button.ButtonImage->objectName(), QStringLiteral("ButtonImage"));
    // One pixel of margin on each side leaves 38 x 28 of the 40 x 30.
    EXPECT_EQ(button.ButtonImage->geometry(), QRect(1, 1, 38, 28));
    EXPECT_EQ(button.bevel(), TImageButton::Bevel::None);

    button.PanelMouseEnter();
    EXPECT_EQ(button.bevel(), TImageButton::Bevel::Raised);
    button.doMouseDown();
    // A second press changes nothing: the picture stays at (2, 2) and does not go on to (3, 3).
    button.doMouseDown();
    EXPECT_TRUE(button.isPressed());
    EXPECT_EQ(button.bevel(), TImageButton::Bevel::Lowered);
    EXPECT_EQ(button.ButtonImage->pos(), QPoint(2, 2));
    button.PanelMouseLeave(); // leaving with the button held
    EXPECT_EQ(button.bevel(), TImageButton::Bevel::None);
    button.doMouseUp();
    button.doMouseUp();
    EXPECT_FALSE(button.isPressed());
    // Release gives the raised edge even though the pointer has left.
    EXPECT_EQ(button.bevel(), TImageButton::Bevel::Raised);
    EXPECT_EQ(button.ButtonImage->pos(), QPoint(1, 1));
}

TEST(TImageButton, ClickRunsAfterTheRelease) {
    TImageButton button;
    button.resize(40, 30);
    QPixmap picture(16, 16);
    picture.fill(Qt::blue);
    button.SetPicture(picture);
    EXPECT_EQ(button.GetPicture().size(), QSize(16, 16));
    bool releasedWhenClicked = false;
    int clicks = 0;
    button.OnClick = [&](QObject*) {
        ++clicks;
        // Records the state at the moment of the call, to prove that the button is released before
        // the handler runs.
        releasedWhenClicked = !button.isPressed();
    };
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 15));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(0, 0)); // the margin
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(releasedWhenClicked);

    // The other buttons press and release the look but click nothing.
    for (const Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(&button, other, {}, QPoint(20, 15));
        EXPECT_TRUE(button.isPressed());
        QTest::mouseRelease(&button, other, {}, QPoint(20, 15));
        EXPECT_FALSE(button.isPressed());
    }
    EXPECT_EQ(clicks, 2);
}

TEST(TImageButton, ResizeAndEnabling) {
    TImageButton button;
    button.show();
    button.resize(50, 20);
    EXPECT_EQ(button.ButtonImage->geometry(), QRect(1, 1, 48, 18));
    button.SetEnabled(false);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_FALSE(button.ButtonImage->isEnabled());
    // Shows that the picture was disabled itself and not just through its parent.
    EXPECT_TRUE(button.ButtonImage->testAttribute(Qt::WA_ForceDisabled));
}

} // namespace

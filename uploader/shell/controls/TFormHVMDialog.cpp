/*
 * Builds the message box from parts that are all created in the constructor; the setters fill them
 * and reveal the optional ones. The message is kept in lines_, and the memo's text and height are
 * derived from it. FormShow stacks the visible parts from top to bottom and centres the box. A
 * button click copies that button's ModalResult into result and closes; setButtons presets result
 * for a box closed in another way, so it has to run before the box is shown.
 */
#include "shell/controls/TFormHVMDialog.h"

#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/RadioGroup.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace {

// Floor for the item text width in setRadioItems: with the 36 pixels added there a filled group is
// at least 291 wide, which makes the client area at least 48 + 291 + 16 = 355.
constexpr int minimumRadioTextWidth = 255;
constexpr int designedMemoHeight = 26;

// The first pixel row below the widget, one more than QRect::bottom() would give.
int bottomOf(const QWidget* widget) {
    return widget->y() + widget->height();
}

} // namespace

TFormHVMDialog::TFormHVMDialog(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormHVMDialog"));
    setStayOnTop(true);
    useDesignedFont(8, QStringLiteral("MS Sans Serif"));
    setClientSize(307, 172);

    Memo = new QPlainTextEdit(this);
    Memo->setGeometry(48, 8, 251, designedMemoHeight);
    Memo->setReadOnly(true);
    Memo->setFrameShape(QFrame::NoFrame);
    Memo->setFocusPolicy(Qt::NoFocus);
    Memo->setCursorWidth(0); // no blinking caret in the read-only message
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo->document()->setDocumentMargin(0);
    // The text area is painted in the Base colour; giving it the button colour makes the memo look
    // like a plain label on the form.
    QPalette memoColours = Memo->palette();
    memoColours.setColor(QPalette::Base, palette().color(QPalette::Button));
    Memo->setPalette(memoColours);

    RadioGroup = new vcl::RadioGroup(this);
    RadioGroup->setGeometry(48, 24, 225, 40);
    RadioGroup->hide();

    HVMCheckBox = new THVMCheckBox(this);
    HVMCheckBox->setGeometry(48, 35, 233, 17);
    HVMCheckBox->hide();

    HVMBitBtnLeft = new THVMBitBtn(this);
    HVMBitBtnLeft->setGeometry(126, 67, 81, 25);
    HVMBitBtnLeft->hide();
    HVMBitBtnRight = new THVMBitBtn(this);
    HVMBitBtnRight->setGeometry(214, 67, 81, 25);
    HVMBitBtnRight->hide();
    HVMBitBtnLeft->OnClick = [this](QObject*) { HVMBitBtnLeftClick(); };
    HVMBitBtnRight->OnClick = [this](QObject*) { HVMBitBtnRightClick(); };

    // The box can grow wider after construction (fitWidth, setRadioItems): the memo then stretches
    // with it, and the buttons keep their distance from the right edge.
    anchor(Memo, vcl::AnchorLeft | vcl::AnchorTop | vcl::AnchorRight);
    anchor(HVMBitBtnLeft, vcl::AnchorTop | vcl::AnchorRight);
    anchor(HVMBitBtnRight, vcl::AnchorTop | vcl::AnchorRight);

    // All four pictures sit in the same place, so at most one may be visible; setIcon sees to
    // that.
    const auto picture = [this](QStyle::StandardPixmap kind) {
        auto* image = new QLabel(this);
        image->setPixmap(style()->standardIcon(kind, nullptr, this).pixmap(32, 32));
        image->setGeometry(8, 8, 32, 32);
        image->hide();
        return image;
    };
    ImageWarning = picture(QStyle::SP_MessageBoxWarning);
    ImageError = picture(QStyle::SP_MessageBoxCritical);
    ImageInformation = picture(QStyle::SP_MessageBoxInformation);
    ImageQuestion = picture(QStyle::SP_MessageBoxQuestion);
    // Fetched once and shared: the first glyph serves Yes and OK, the second No and Cancel.
    glyphOk_ = style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this);
    glyphCancel_ = style()->standardIcon(QStyle::SP_DialogCancelButton, nullptr, this);
}

void TFormHVMDialog::setTitleId(const QString& identifier) {
    setWindowTitle(localizedText(identifier));
}

void TFormHVMDialog::setTitle(const QString& title) {
    setWindowTitle(title);
}

void TFormHVMDialog::setMessageId(const QString& identifier) {
    addMessageLine(localizedText(identifier));
}

void TFormHVMDialog::setMessage(const QString& message) {
    addMessageLine(message);
}

// Line breaks are unified because memoLineCount splits at \n alone. \r\n has to be replaced before
// the single \r, or it would turn into two breaks. One call adds one entry to lines_, even when
// the text holds several lines.
void TFormHVMDialog::addMessageLine(const QString& line) {
    QString normalized = line;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines_ << normalized;
    Memo->setPlainText(lines_.join(QLatin1Char('\n')));
    Memo->show();
    adjustMemoHeight(memoLineCount());
}

void TFormHVMDialog::adjustMemoHeight(int lines) {
    // The edit stacks whole lines with their leading, and its view needs a pixel past the last;
    // never lower than designed.
    const int lineHeight = qCeil(QFontMetricsF(Memo->font()).lineSpacing());
    // With a line height of 13 and no frame, one line needs 14 pixels and gets the designed 26,
    // while three lines get 40.
    Memo->resize(Memo->width(),
                 std::max(designedMemoHeight, lines * lineHeight + 1 + 2 * Memo->frameWidth()));
    // paintEvent compares against this count to notice that the text wraps differently.
    memoLinesAtLastAdjustment_ = lines;
}

// Wraps the text in its own layout instead of asking the memo, so the count is available before
// the box is on screen. Wrap mode, font and width have to stay the same as the memo's, or the
// height will not fit the text shown.
int TFormHVMDialog::memoLineCount() const {
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const qreal width = Memo->width() - 2 * Memo->document()->documentMargin();
    int count = 0;
    // Joined and split again because a single entry of lines_ may contain breaks of its own.
    for (const QString& paragraph : lines_.join(QLatin1Char('\n')).split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, Memo->font());
        layout.setTextOption(wrapping);
        layout.beginLayout();
        int paragraphLines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides where this line ends, so it must be set before the next
            // createLine.
            line.setLineWidth(width);
            ++paragraphLines;
        }
        layout.endLayout();
        // An empty paragraph still takes up one display line.
        count += std::max(paragraphLines, 1);
    }
    // Splitting the empty text gives one empty paragraph, so without this test a box with no
    // message would count one line.
    return lines_.isEmpty() ? 0 : count;
}

void TFormHVMDialog::setCheckBoxTextId(const QString& identifier) {
    HVMCheckBox->TextIdentifier = identifier;
    HVMCheckBox->setText(localizedText(identifier));
    HVMCheckBox->show();
}

// Sets the visible buttons, the default and cancel button, and the result that stands if no button
// is clicked: No for YesNo, Cancel for OkCancel, OK for the others. An unknown value changes
// nothing, buttonSet_ included.
void TFormHVMDialog::setButtons(DialogButtons buttonSet) {
    const auto configure = [](THVMBitBtn* button, const QString& identifier, const QIcon& glyph,
                              int modalResult) {
        button->TextIdentifier = identifier;
        button->setText(localizedText(identifier));
        button->setIcon(glyph);
        button->ModalResult = modalResult;
        button->show();
    };
    switch (buttonSet) {
    case DialogButtons::YesNo:
    case DialogButtons::OkCancel: {
        const bool yesNo = buttonSet == DialogButtons::YesNo;
        configure(HVMBitBtnLeft, yesNo ? QStringLiteral("gen_button_yes") : QStringLiteral("gen_button_ok"),
                  glyphOk_, yesNo ? vcl::mrYes : vcl::mrOk);
        configure(HVMBitBtnRight,
                  yesNo ? QStringLiteral("gen_button_no") : QStringLiteral("gen_button_cancel"), glyphCancel_,
                  yesNo ? vcl::mrNo : vcl::mrCancel);
        HVMBitBtnLeft->setDefault(true);
        HVMBitBtnRight->setDefault(false);
        setCancelButton(HVMBitBtnRight);
        result = yesNo ? vcl::mrNo : vcl::mrCancel;
        break;
    }
    // A lone OK uses the right button, which keeps it at the right edge, and it is both default
    // and cancel button.
    case DialogButtons::Ok:
        HVMBitBtnLeft->hide();
        configure(HVMBitBtnRight, QStringLiteral("gen_button_ok"), glyphOk_, vcl::mrOk);
        HVMBitBtnLeft->setDefault(false);
        HVMBitBtnRight->setDefault(true);
        setCancelButton(HVMBitBtnRight);
        result = vcl::mrOk;
        break;
    case DialogButtons::None:
        HVMBitBtnLeft->hide();
        HVMBitBtnRight->hide();
        HVMBitBtnRight->ModalResult = vcl::mrOk;
        HVMBitBtnLeft->setDefault(false);
        HVMBitBtnRight->setDefault(false);
        setCancelButton(nullptr);
        result = vcl::mrOk;
        break;
    default:
        return;
    }
    buttonSet_ = buttonSet;
}

void TFormHVMDialog::setIcon(DialogIcon icon) {
    // The enumerator's value is the index, so this order must match DialogIcon. A value past the
    // end shows no picture and clears icon_.
    QLabel* const images[] = {ImageWarning, ImageError, ImageInformation, ImageQuestion};
    for (QLabel* image : images)
        image->hide();
    const auto index = static_cast<std::size_t>(icon);
    if (index >= std::size(images)) {
        icon_.reset();
        return;
    }
    images[index]->move(8, 8);
    images[index]->show();
    icon_ = icon;
}

// Sizes the group to its longest item and 40 pixels per item, then fits the box around it. Four
// items, the longest 300 pixels wide, give a group of 336 by 160 and a client width of 48 + 336 +
// 16 = 400.
void TFormHVMDialog::setRadioItems(const QStringList& items) {
    RadioGroup->setItems(items);
    const QFontMetrics canvas(font());
    int widest = minimumRadioTextWidth;
    for (const QString& item : items)
        widest = std::max(widest, canvas.horizontalAdvance(item));
    RadioGroup->setVisible(!items.isEmpty());
    if (!items.isEmpty()) {
        // Preselected, so getSelectedIndex has an answer even if the user picks nothing.
        RadioGroup->setItemIndex(0);
        RadioGroup->resize(widest + 36, 40 * static_cast<int>(items.size()));
    }
    setClientWidth(RadioGroup->x() + RadioGroup->width() + 16);
}

bool TFormHVMDialog::isChecked() const {
    return HVMCheckBox->isChecked();
}

int TFormHVMDialog::getSelectedIndex() const {
    return RadioGroup->count() == 0 ? -1 : RadioGroup->itemIndex();
}

// isHidden tells whether the check box was hidden explicitly; isVisible would also be false while
// the box itself is not yet on screen.
QString TFormHVMDialog::checkBoxText() const {
    return HVMCheckBox->isHidden() ? QString() : HVMCheckBox->text();
}

QStringList TFormHVMDialog::radioItems() const {
    return RadioGroup->items();
}

void TFormHVMDialog::setChecked(bool checked) {
    HVMCheckBox->setChecked(checked);
}

void TFormHVMDialog::setSelectedIndex(int index) {
    RadioGroup->setItemIndex(index);
}

// Only ever widens. A check box at 48 that asks for 300 pixels needs 48 + 300 + 8 = 356, more than
// the designed 307, so the box grows to 356.
void TFormHVMDialog::fitWidth() {
    int needed = widthShowingTitle();
    if (!HVMCheckBox->isHidden())
        needed = std::max(needed, HVMCheckBox->x() + HVMCheckBox->sizeHint().width() + 8);
    if (needed <= clientWidth())
        return;
    setClientWidth(needed);
    // The memo is wider now: its text may take fewer lines.
    adjustMemoHeight(memoLineCount());
}

// y is the next free top edge; each visible part takes it and moves it on by its height plus a
// gap. A 26-pixel memo with a lone OK ends at 34, the button goes to 50 and ends at 75, and the
// client height becomes 91.
void TFormHVMDialog::arrangeControls() {
    fitWidth();
    int y = 8;
    if (!Memo->isHidden()) {
        Memo->move(Memo->x(), 8);
        y = bottomOf(Memo) + 8;
    }
    if (!RadioGroup->isHidden()) {
        RadioGroup->move(RadioGroup->x(), y);
        y = bottomOf(RadioGroup) + 8;
    }
    if (!HVMCheckBox->isHidden()) {
        // It ends 8 pixels inside the right edge, so the window never cuts its caption.
        HVMCheckBox->setGeometry(HVMCheckBox->x(), y, clientWidth() - HVMCheckBox->x() - 8,
                                 HVMCheckBox->height());
        y = bottomOf(HVMCheckBox) + 8;
    }
    if (!HVMBitBtnLeft->isHidden()) {
        HVMBitBtnLeft->move(HVMBitBtnLeft->x(), y + 8);
        y = bottomOf(HVMBitBtnLeft) + 8;
    }
    if (!HVMBitBtnRight->isHidden()) {
        // Two buttons share one row, whose height the left one has already added to y.
        if (!HVMBitBtnLeft->isHidden()) {
            HVMBitBtnRight->move(HVMBitBtnRight->x(), HVMBitBtnLeft->y());
        } else {
            HVMBitBtnRight->move(HVMBitBtnRight->x(), y + 8);
            y = bottomOf(HVMBitBtnRight) + 8;
        }
    }
    // At least 48 pixels, enough for the icon: 8 above, 32 high, 8 below.
    setClientHeight(std::max(y + 8, 48));
}

// The group title is looked up here, so it follows the language in use at show time. The layout
// comes before centring, which needs the final size.
void TFormHVMDialog::FormShow() {
    RadioGroup->setTitle(localizedText(QStringLiteral("gen_select")));
    arrangeControls();
    centerOnScreen();
    if (HVMBitBtnLeft->isDefault() && !HVMBitBtnLeft->isHidden())
        HVMBitBtnLeft->setFocus();
    else if (!HVMBitBtnRight->isHidden())
        HVMBitBtnRight->setFocus();
}

void TFormHVMDialog::paintEvent(QPaintEvent* event) {
    // Lines may wrap anew after the first layout (a wider window): follow the new count.
    const int lines = memoLineCount();
    // adjustMemoHeight stores the new count, so the repaint it causes finds no difference and the
    // layout does not repeat endlessly.
    if (lines != memoLinesAtLastAdjustment_) {
        adjustMemoHeight(lines);
        arrangeControls();
    }
    vcl::Form::paintEvent(event);
}

// The result is stored before closing, ready for the caller when showModal returns.
void TFormHVMDialog::HVMBitBtnLeftClick() {
    result = HVMBitBtnLeft->ModalResult;
    close();
}

void TFormHVMDialog::HVMBitBtnRightClick() {
    result = HVMBitBtnRight->ModalResult;
    close();
}

// Returns nothing: with only an OK button there is no choice to report.
void showMessageBox(const QString& message, const QString& title, DialogIcon icon, bool byIdentifier) {
    TFormHVMDialog box;
    if (byIdentifier) {
        box.setMessageId(message);
        box.setTitleId(title);
    } else {
        box.setMessage(message);
        box.setTitle(title);
    }
    box.setButtons(DialogButtons::Ok);
    box.setIcon(icon);
    box.showModal();
}

// The exception's message is literal text, so byIdentifier is false and the title is translated
// here, at the time of the exception.
void reportExceptionsInMessageBox() {
    vcl::setExceptionReporter([](const QString& message) {
        showMessageBox(message, localizedText(QStringLiteral("gen_application_name")), DialogIcon::Error,
                       false);
    });
}

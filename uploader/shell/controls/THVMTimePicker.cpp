/*
 * Edits a duration, held in time_ as a fraction of days, through separate fields for hours,
 * minutes and seconds. SetTime writes time_ out to the fields; a user's edit goes the other way:
 * the field's text is cleaned, then updateTime rebuilds time_ from all three fields and calls
 * OnChange. Arrow keys, the up-down buttons and the wheel all end in stepField. scale() lays the
 * fields out with sample texts in them, so it must finish by showing time_ again.
 */
#include "shell/controls/THVMTimePicker.h"

#include "platform/vcl/HandlerGuard.h"
#include "platform/vcl/UpDown.h"
#include "shell/controls/LocalizedControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QWheelEvent>
#include <cmath>
#include <functional>

namespace {

// Typing and stepping stay within this limit; a longer duration given to SetTime is shown as zero.
constexpr qint64 maximumHours = 999;
constexpr qint64 maximumPart = 59;
// QLineEdit keeps a 2-pixel margin on each side and a cursor column beside the text.
constexpr int fieldChrome = 6;

// A field that reports its keys, its exit and clicks to the picker.
class TimeField : public QLineEdit {
public:
    explicit TimeField(QWidget* parent) : QLineEdit(parent) {
        setFrame(false);
        setTextMargins(0, 0, 0, 0);
    }

    // Each callback may stay unset; the hours field, for instance, has no onExit.
    std::function<void(int key)> onKeyDown;
    std::function<void(int key)> onKeyUp;
    std::function<void()> onExit;

protected:
    // The picker acts first and the line edit then handles the same key, so keys the picker does
    // not use still edit the text.
    void keyPressEvent(QKeyEvent* event) override {
        if (onKeyDown)
            vcl::runGuarded([&] { onKeyDown(event->key()); });
        QLineEdit::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        QLineEdit::keyReleaseEvent(event);
        if (onKeyUp)
            onKeyUp(event->key());
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (onExit)
            onExit();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLineEdit::mouseReleaseEvent(event);
        // Typing after a click then replaces the value; a field already at its maximum length
        // would otherwise take no more digits.
        selectAll();
    }
};

// Whole seconds of a duration in days, halves rounded to even; negative durations show as 0.
qint64 wholeSeconds(double time) {
    // Rounding absorbs the error of day fractions: a second stored as 1/86400 could otherwise come
    // back as slightly less and be cut to 0.
    const double seconds = std::nearbyint(time * 86400.0);
    // Written as a negation so that NaN gives 0 as well.
    if (!(seconds > 0))
        return 0;
    // Far beyond the 999 hours the control shows: keep it a valid integer.
    return seconds > 1e15 ? qint64(1e15) : qint64(seconds);
}

// 7 becomes "07"; values of two or more digits stay as they are.
QString twoDigits(qint64 value) {
    QString text = QString::number(value);
    return text.size() < 2 ? QStringLiteral("0") + text : text;
}

} // namespace

THVMTimePicker::THVMTimePicker(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    setPalette(colours);

    auto* hours = new TimeField(this);
    auto* minutes = new TimeField(this);
    auto* seconds = new TimeField(this);
    MemoHours = hours;
    EditMinutes = minutes;
    EditSeconds = seconds;
    LabelHoursSeparator = new QLabel(QStringLiteral(":"), this);
    LabelMinutesSeparator = new QLabel(QStringLiteral(":"), this);
    // scale() takes the minutes field's top from this label even when the hours are hidden, so the
    // label needs its place from the start.
    LabelHoursSeparator->move(0, 2);
    UpDown = new vcl::UpDown(this);
    // The position is not read here; only the direction of a click counts, hence the wide range.
    UpDown->setRange(-32000, 32000);
    UpDown->setPosition(0);
    UpDown->OnClick = [this](bool up) { UpDownClick(up); };

    MemoHours->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // textEdited is raised by user input but not by setText, so the handlers can correct a field
    // without calling themselves again.
    connect(MemoHours, &QLineEdit::textEdited, this,
            [this] { vcl::runGuarded([this] { OnMemoHoursChange(); }); });
    connect(EditMinutes, &QLineEdit::textEdited, this,
            [this] { vcl::runGuarded([this] { OnEditMinutesChange(); }); });
    connect(EditSeconds, &QLineEdit::textEdited, this,
            [this] { vcl::runGuarded([this] { OnEditSecondsChange(); }); });
    // Only these two are padded on exit; hours are shown without leading zeros.
    minutes->onExit = [this] { OnEditExit(EditMinutes); };
    seconds->onExit = [this] { OnEditExit(EditSeconds); };
    hours->onKeyDown = [this](int key) { MemoHoursKeyDown(key); };
    minutes->onKeyDown = [this](int key) { EditMinutesKeydown(key); };
    seconds->onKeyDown = [this](int key) { EditSecondsKeyDown(key); };
    hours->onKeyUp = [this](int key) { EditKeyUp(MemoHours, key); };
    minutes->onKeyUp = [this](int key) { EditKeyUp(EditMinutes, key); };
    seconds->onKeyUp = [this](int key) { EditKeyUp(EditSeconds, key); };

    resize(80, fontMetrics().height() + 8);
    // Called directly because Qt holds back the resize event of a widget that is not yet shown.
    scale();
}

// The three parts come from the same rounded total, so they carry correctly: 3725 seconds give 1,
// 2 and 5, and 3599.6 seconds give 1:00:00, not 0:59:60.
qint64 THVMTimePicker::getHours(double time) {
    return wholeSeconds(time) / 3600;
}

qint64 THVMTimePicker::getMinutes(double time) {
    return wholeSeconds(time) / 60 % 60;
}

qint64 THVMTimePicker::getSeconds(double time) {
    return wholeSeconds(time) % 60;
}

// ASCII digits only; QChar::isDigit would accept those of other scripts too.
bool THVMTimePicker::isNumeric(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "1a2" gives "12"; a text without digits gives an empty string, which the change handlers take as
// no usable input.
QString THVMTimePicker::parseNumbers(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (isNumeric(c))
            digits += c;
    return digits;
}

// Does not call OnChange, which reports changes made through the control. time_ keeps the exact
// value, fractions of a second included, until the next edit.
void THVMTimePicker::SetTime(double time) {
    time_ = time;
    showTime();
}

void THVMTimePicker::showTime() {
    qint64 hours = getHours(time_);
    qint64 minutes = getMinutes(time_);
    qint64 seconds = getSeconds(time_);
    if (hours > maximumHours)
        hours = minutes = seconds = 0;
    // setText is not a user edit: no change handler runs. Hidden hours hold 0.
    MemoHours->setText(GetShowHours() ? QString::number(hours) : QStringLiteral("0"));
    EditMinutes->setText(twoDigits(minutes));
    EditSeconds->setText(twoDigits(seconds));
}

// Reads all three fields, whichever was edited, so the result is always in whole seconds: 1:30:00
// gives 1/24 + 30/1440 = 0.0625.
void THVMTimePicker::updateTime() {
    // An emptied hours field counts as 0.
    const double hours = double(MemoHours->text().toLongLong());
    const double minutes = double(EditMinutes->text().toLongLong());
    const double seconds = double(EditSeconds->text().toLongLong());
    double time = 0.0;
    time += hours * (1.0 / 24);
    time += minutes * (1.0 / 1440);
    time += seconds * (1.0 / 86400);
    // Stored before the notice, so a handler that asks for the time gets the new one.
    time_ = time;
    if (OnChange)
        OnChange(this);
}

// Tests the explicit hiding, so the answer is right even before the picker is on screen.
bool THVMTimePicker::GetShowHours() const {
    return !MemoHours->isHidden();
}

void THVMTimePicker::SetShowHours(bool show) {
    MemoHours->setVisible(show);
    LabelHoursSeparator->setVisible(show);
    if (!show)
        MemoHours->setText(QStringLiteral("0"));
}

// In Qt a part disabled directly stays disabled when its parent is enabled, so the parts and the
// picker are switched together.
void THVMTimePicker::SetEnabled(bool enabled) {
    for (QWidget* part : std::initializer_list<QWidget*>{MemoHours, EditMinutes, EditSeconds,
                                                         LabelHoursSeparator, LabelMinutesSeparator, UpDown})
        part->setEnabled(enabled);
    setEnabled(enabled);
}

void THVMTimePicker::SetFocus() {
    setFocus();
    QLineEdit* first = GetShowHours() ? MemoHours : EditMinutes;
    first->setFocus();
    first->selectAll();
}

// Places the parts from left to right, each starting at the right edge of the one before.
void THVMTimePicker::scale() {
    // The resize further down raises resizeEvent, which calls scale() again; the flag ends that
    // inner call at once.
    if (scaling_)
        return;
    scaling_ = true;
    QWidget* root = getRootParent(this);
    // Field sizes are set only under a real window, with that window's font; otherwise just the
    // positions change.
    const bool measure = root && root->isWindow();
    const QFontMetrics canvas = measure ? root->fontMetrics() : fontMetrics();
    const int fieldHeight = canvas.height() + 2;
    const auto fieldWidth = [&](const QString& text) { return canvas.horizontalAdvance(text) + fieldChrome; };
    const auto rightOf = [](const QWidget* widget) { return widget->x() + widget->width(); };

    if (GetShowHours()) {
        MemoHours->clear();
        MemoHours->move(1, 2);
        MemoHours->setMaxLength(3);
        // The widest value the field has to hold, put in only to measure it.
        MemoHours->setText(QStringLiteral("000"));
        if (measure)
            MemoHours->resize(fieldWidth(MemoHours->text()), fieldHeight);
        MemoHours->setText(QStringLiteral("0"));
        LabelHoursSeparator->move(rightOf(MemoHours), MemoHours->y());
        LabelHoursSeparator->adjustSize();
    }
    EditMinutes->move(GetShowHours() ? rightOf(LabelHoursSeparator) : 1, LabelHoursSeparator->y());
    EditMinutes->setMaxLength(2);
    EditMinutes->setText(QStringLiteral("00"));
    if (measure)
        EditMinutes->resize(fieldWidth(EditMinutes->text()), fieldHeight);
    LabelMinutesSeparator->move(rightOf(EditMinutes), EditMinutes->y());
    LabelMinutesSeparator->adjustSize();
    EditSeconds->move(rightOf(LabelMinutesSeparator), LabelMinutesSeparator->y());
    EditSeconds->setMaxLength(2);
    EditSeconds->setText(QStringLiteral("00"));
    if (measure)
        EditSeconds->resize(fieldWidth(EditSeconds->text()), fieldHeight);

    // Normally 3 pixels inside the right edge, but never over the seconds. At width 80 with
    // 16-pixel buttons that is 61; if the seconds end at 70 the buttons move to 72, end at 88, and
    // the picker widens to 90.
    int upDownLeft = width() - UpDown->width() - 3;
    if (upDownLeft < rightOf(EditSeconds))
        upDownLeft = rightOf(EditSeconds) + 2;
    UpDown->setGeometry(upDownLeft, 0, UpDown->width(), height() - 3);
    if (width() < rightOf(UpDown))
        resize(rightOf(UpDown) + 2, height());
    showTime();
    scaling_ = false;
}

void THVMTimePicker::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    scale();
}

void THVMTimePicker::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimized window, and
    // need no new layout.
    if (!event->spontaneous())
        scale();
}

void THVMTimePicker::OnMemoHoursChange() {
    const QString text = MemoHours->text();
    // The field may stay empty while the user types a new value: time_ is kept and no change is
    // reported.
    if (text.isEmpty())
        return;
    const QString digits = parseNumbers(text);
    QString shown = digits;
    if (digits.isEmpty())
        shown = QString::number(getHours(time_));
    else if (digits.toLongLong() > maximumHours)
        shown = QString::number(maximumHours);
    if (shown != text)
        MemoHours->setText(shown);
    updateTime();
}

void THVMTimePicker::OnEditMinutesChange() {
    fieldChanged(EditMinutes, getMinutes(time_));
}

void THVMTimePicker::OnEditSecondsChange() {
    fieldChanged(EditSeconds, getSeconds(time_));
}

// Brings a minutes or seconds field back to a valid number: "75" becomes "59", and an empty text
// or one without digits returns to the fallback, the part still held in time_. A single digit is
// left alone until the field loses focus, so the second can follow.
void THVMTimePicker::fieldChanged(QLineEdit* field, qint64 fallback) {
    const QString text = field->text();
    const QString digits = parseNumbers(text);
    QString shown = digits;
    if (digits.isEmpty())
        shown = twoDigits(fallback);
    else if (digits.toLongLong() > maximumPart)
        shown = QString::number(maximumPart);
    // Rewritten only when different, since setText moves the cursor to the end.
    if (shown != text)
        field->setText(shown);
    updateTime();
}

void THVMTimePicker::OnEditExit(QLineEdit* field) {
    if (field->text().size() < 2)
        field->setText(QStringLiteral("0") + field->text());
}

// Wraps within the field and does not carry over: 59 minutes up gives 00 with the hours unchanged,
// and 0 hours down gives 999.
void THVMTimePicker::stepField(QLineEdit* field, bool up) {
    const qint64 limit = field == MemoHours ? maximumHours : maximumPart;
    qint64 value = field->text().toLongLong() + (up ? 1 : -1);
    if (value > limit)
        value = 0;
    if (value < 0)
        value = limit;
    field->setText(field == MemoHours ? QString::number(value) : twoDigits(value));
    field->selectAll();
    // setText above triggers no change handler, so the new time has to be taken over and reported
    // here.
    updateTime();
}

void THVMTimePicker::MemoHoursKeyDown(int key) {
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        stepField(MemoHours, key == Qt::Key_Up);
    else if (key == Qt::Key_Right)
        EditMinutes->setFocus();
}

// Left leads to the hours only while they are shown, so focus does not go to a hidden field.
void THVMTimePicker::EditMinutesKeydown(int key) {
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        stepField(EditMinutes, key == Qt::Key_Up);
    else if (key == Qt::Key_Right)
        EditSeconds->setFocus();
    else if (key == Qt::Key_Left && GetShowHours())
        MemoHours->setFocus();
}

void THVMTimePicker::EditSecondsKeyDown(int key) {
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        stepField(EditSeconds, key == Qt::Key_Up);
    else if (key == Qt::Key_Left)
        EditMinutes->setFocus();
}

// The line edit handles the key after stepField has selected the text, so the selection is renewed
// on release.
void THVMTimePicker::EditKeyUp(QLineEdit* field, int key) {
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        field->selectAll();
}

// Asks the window for its focus child instead of using hasFocus(), which is false while the window
// is inactive.
bool THVMTimePicker::hasFieldFocus(const QLineEdit* field) const {
    return field->window()->focusWidget() == field;
}

void THVMTimePicker::UpDownClick(bool up) {
    QLineEdit* target = nullptr;
    for (QLineEdit* field : {MemoHours, EditMinutes, EditSeconds})
        if (!target && hasFieldFocus(field))
            target = field;
    // With the focus in none of the fields, the step goes to the seconds.
    if (!target) {
        EditSeconds->setFocus();
        target = EditSeconds;
    }
    stepField(target, up);
}

void THVMTimePicker::wheelEvent(QWheelEvent* event) {
    // Accepted so that a scrolling parent does not move as well; each event makes one step,
    // however large its delta.
    event->accept();
    UpDownClick(event->angleDelta().y() > 0);
}

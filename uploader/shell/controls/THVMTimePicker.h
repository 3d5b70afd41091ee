#pragma once

#include "platform/vcl/Events.h"

#include <QFrame>
#include <QtGlobal>

class QLabel;
class QLineEdit;
namespace vcl {
class UpDown;
}

// Entry of a duration up to 999:59:59, held as Time in days. Looks like one edit box with
// hours, minutes and seconds and a spin button, but is a panel with three fields. The user types
// digits, steps the focused field with the arrow keys, the spin button or the mouse wheel (wrapping
// within the field, never carrying into the next), and moves between fields with left and right.
// Every user change recomputes Time and raises OnChange; SetTime raises nothing.
class THVMTimePicker : public QFrame {
    Q_OBJECT

public:
    explicit THVMTimePicker(QWidget* parent = nullptr);

    double Time() const { return time_; }
    void SetTime(double time);
    bool GetShowHours() const;
    void SetShowHours(bool show);
    void SetEnabled(bool enabled);
    void SetFocus();
    // Lays out the fields by the widths of "000" and "00" and shows Time again.
    void scale();

    // Parts of the duration rounded to whole seconds (halves to even).
    static qint64 getHours(double time);
    static qint64 getMinutes(double time);
    static qint64 getSeconds(double time);
    static bool isNumeric(QChar c);
    static QString parseNumbers(const QString& text);

    void updateTime();
    void UpDownClick(bool up);

    vcl::NotifyEvent OnChange;

    QLineEdit* MemoHours;
    QLineEdit* EditMinutes;
    QLineEdit* EditSeconds;
    QLabel* LabelHoursSeparator;
    QLabel* LabelMinutesSeparator;
    vcl::UpDown* UpDown;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void showTime();
    void OnMemoHoursChange();
    void OnEditMinutesChange();
    void OnEditSecondsChange();
    void OnEditExit(QLineEdit* field);
    void MemoHoursKeyDown(int key);
    void EditMinutesKeydown(int key);
    void EditSecondsKeyDown(int key);
    void EditKeyUp(QLineEdit* field, int key);
    void stepField(QLineEdit* field, bool up);
    void fieldChanged(QLineEdit* field, qint64 fallback);
    bool hasFieldFocus(const QLineEdit* field) const;

    double time_ = 0.0;
    bool scaling_ = false;
};

#pragma once

#include "platform/vcl/Form.h"
#include "shell/controls/DialogChoices.h"

#include <QIcon>
#include <QStringList>
#include <optional>

class QLabel;
class QPlainTextEdit;
class THVMBitBtn;
class THVMCheckBox;
namespace vcl {
class RadioGroup;
}

// The program's one message and question box: title, message lines, icon, button set, an
// optional check box and an optional radio list. Each use creates one, shows it modally, reads `result`
// (1 OK, 2 Cancel, 6 Yes, 7 No; the button set's preset when the box is closed otherwise; 100,
// vcl::mrEnded, when the program's end came instead of an answer) and frees it.
class TFormHVMDialog : public vcl::Form {
    Q_OBJECT

public:
    explicit TFormHVMDialog(QWidget* owner = nullptr);

    int result = 0;

    void setTitleId(const QString& identifier);
    void setTitle(const QString& title);
    // Each call adds one message line.
    void setMessageId(const QString& identifier);
    void setMessage(const QString& message);
    void setCheckBoxTextId(const QString& identifier);
    void setButtons(DialogButtons buttonSet);
    void setIcon(DialogIcon icon);
    void setRadioItems(const QStringList& items);

    bool isChecked() const;
    // The chosen radio item; -1 without a list.
    int getSelectedIndex() const;

    // Places the visible parts one below the other and fits the height (runs at every show).
    void arrangeControls();

    // What the box shows, for answering it in place of the user.
    QString title() const { return windowTitle(); }
    const QStringList& messageLines() const { return lines_; }
    std::optional<DialogIcon> icon() const { return icon_; }
    std::optional<DialogButtons> buttonSet() const { return buttonSet_; }
    QString checkBoxText() const;
    QStringList radioItems() const;
    void setChecked(bool checked);
    void setSelectedIndex(int index);
    // Display lines of the message at the memo's width (wrapped lines count as several).
    int memoLineCount() const;

    QPlainTextEdit* Memo;
    vcl::RadioGroup* RadioGroup;
    THVMCheckBox* HVMCheckBox;
    THVMBitBtn* HVMBitBtnLeft;
    THVMBitBtn* HVMBitBtnRight;
    QLabel* ImageWarning;
    QLabel* ImageError;
    QLabel* ImageInformation;
    QLabel* ImageQuestion;

protected:
    void FormShow() override;
    void FormEnded() override { result = vcl::mrEnded; }
    void paintEvent(QPaintEvent* event) override;

private:
    void addMessageLine(const QString& line);
    void adjustMemoHeight(int lines);
    // Widens the box until its title and the check box's caption fit; the designed width is the
    // smallest.
    void fitWidth();
    void HVMBitBtnLeftClick();
    void HVMBitBtnRightClick();

    QStringList lines_;
    int memoLinesAtLastAdjustment_ = 0;
    std::optional<DialogIcon> icon_;
    std::optional<DialogButtons> buttonSet_;
    QIcon glyphOk_;
    QIcon glyphCancel_;
};

// A modal notice with an OK button; message and title are text identifiers when byIdentifier
// is set, literal texts otherwise.
void showMessageBox(const QString& message, const QString& title, DialogIcon icon, bool byIdentifier);

// Shows an exception that reaches the event loop in the message box (error icon, the program's
// name as title).
void reportExceptionsInMessageBox();

#pragma once

#include "workflows/hvximport/HvxImportFlow.h"
#include "platform/vcl/Form.h"

#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QProgressBar;
class THVMBitBtn;
class THVMGroupBox;
class THVMLabel;
namespace vcl {
class MenuItem;
class StringGrid;
class Timer;
} // namespace vcl

// The window that imports one HVX file into the analysis service: the scan with its progress, the
// person list with a choice per person (existing person, new person, ignore), the import with its
// progress and the list of measurements it skipped. The opener sets hvxPath and shows it modally;
// what it produces is on the service.
class TFormHvxReader : public vcl::Form, private HvxImportFlow::View {
    Q_OBJECT

public:
    struct ChosenPerson {
        std::int64_t userId = 0;
        QString name;
    };
    // What the window reaches outside itself; the program's own by default.
    struct Environment {
        HvxImportFlow::Environment flow;
        // The user selection without its add-person button; nothing when cancelled.
        std::function<std::optional<ChosenPerson>()> selectPerson;
    };

    explicit TFormHvxReader(QWidget* owner = nullptr);
    ~TFormHvxReader() override;

    void setEnvironment(Environment environment);

    QString hvxPath;

    const HvxImportFlow& flow() const { return flow_; }

    THVMGroupBox* GroupBoxProgress;
    THVMLabel* LabelProgressInfo;
    THVMLabel* LabelItemsRemaining;
    QLabel* LabelItemsRemainingCount;
    QProgressBar* ProgressBar;
    THVMBitBtn* ButtonAbort;
    THVMGroupBox* GroupBoxPersons;
    THVMLabel* HVMLabel1;
    vcl::StringGrid* AdvStringGridUsers;
    THVMGroupBox* GroupBoxSkip;
    THVMLabel* HVMLabel2;
    vcl::StringGrid* AdvStringGridSkippedMeasurements;
    THVMBitBtn* ButtonOK;
    THVMBitBtn* ButtonCancel;
    vcl::Timer* HvxThreadTimer;
    QMenu* PopupMenu;
    vcl::MenuItem* MenuItemIgnore;
    vcl::MenuItem* MenuItemNewPerson;
    vcl::MenuItem* MenuItemSelectPerson;

    // The row whose Select button opened the menu.
    int menuRow() const { return menuRow_; }

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void createControls();
    void ButtonOKClick();
    void ButtonAbortClick();
    void ButtonCancelClick();
    void AdvStringGridUsersButtonClick(int col, int row);
    void MenuItemIgnoreClick();
    void MenuItemNewPersonClick();
    void MenuItemSelectPersonClick();
    // The item index the row's object holds; -1 for none.
    int itemOfRow(int row) const;
    void showAction(int row);
    void refreshTexts();

    void showMode(ImportMode mode) override;
    void setRemainingCount(int count) override;
    void setBusy(bool busy) override;
    void setPolling(bool polling) override;
    void showPersons(const std::vector<HvxImportItem>& items) override;
    void showSkipped(const std::vector<SkippedItem>& skipped) override;
    void showMessage(const QString& textId, const QString& value, DialogIcon icon) override;
    void closeWindow() override;

    Environment environment_;
    HvxImportFlow flow_;
    int menuRow_ = -1;
    bool busy_ = false;
};

// The program's one instance.
extern TFormHvxReader* FormHvxReader;

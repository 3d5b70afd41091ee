#pragma once

#include "platform/vcl/Form.h"
#include "platform/vcl/Thread.h"
#include "recorders/Hw2Api.h"
#include "workflows/preparation/MultiPreparation.h"

#include <memory>
#include <vector>

class QLabel;
class QMenu;
class TFormDevicePreparation;
class TFormPrepareDevices;
class THVMBitBtn;
class THVMLabel;
class TNewMultiHartwatchReader;
namespace vcl {
class MenuItem;
class StringGrid;
class Timer;
} // namespace vcl

// Device preparation of several HW2 recorders: every connected recorder is read, the user gives
// each row an assessment through the chooser, and OK prepares the chosen recorders one after the
// other (no erase question: the recorders were chosen for it). A failed or aborted preparation
// stops the run with every choice kept; OK again goes on with the recorders not yet prepared.
class TFormMultiPrepareDevices : public vcl::Form {
    Q_OBJECT

public:
    explicit TFormMultiPrepareDevices(QWidget* owner = nullptr, Hw2Api& api = hw2Driver());
    ~TFormMultiPrepareDevices() override;

    // The chooser and the preparation window (the program's instances by default).
    void setWindows(TFormPrepareDevices* chooser, TFormDevicePreparation* preparation);

    const std::vector<PrepareItem>& items() const { return items_; }
    // True while the recorders are being read.
    bool reading() const;

    THVMLabel* LabelInfo;
    vcl::StringGrid* TheGrid;
    THVMBitBtn* ButtonOK;
    THVMBitBtn* ButtonCancel;
    vcl::Timer* TheReaderTimer;
    QMenu* ThePopupMenu;
    vcl::MenuItem* MenuItemNone;
    vcl::MenuItem* MenuItemSelected;
    vcl::MenuItem* MenuItemSelect;

    void MenuItemNoneClick();
    void MenuItemSelectClick();

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void OnReadTimer();
    void buildItems(int& failed);
    void fillGrid();
    void fillRow(std::size_t index, int row);
    void TheGridButtonClick(int col, int row);
    void ButtonOKClick();
    void ButtonCancelClick();
    void prepareNextDevice();
    void informationBox(const char* textId);
    PrepareItem* itemOfRow(int row);

    Hw2Api& api_;
    vcl::ThreadPtr<TNewMultiHartwatchReader> reader_;
    std::vector<PrepareItem> items_;
    int clickedRow_ = 0;
    std::size_t searchIndex_ = 0;
    bool waitShown_ = false;
    TFormPrepareDevices* chooser_ = nullptr;
    TFormDevicePreparation* preparation_ = nullptr;
};

// The program's one instance.
extern TFormMultiPrepareDevices* FormMultiPrepareDevices;

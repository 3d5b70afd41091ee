#pragma once

#include "platform/vcl/Form.h"
#include "recorders/NewHartwatchThreads.h"
#include "workflows/multiload/SetupRows.h"

#include <functional>
#include <memory>

class LoadProgressWindow;
class THVMBitBtn;
class TFormMeasurementSelection;

namespace vcl {
class StringGrid;
class Timer;
} // namespace vcl

// Loading several recorders at once: what the two set-up windows share. Each showing reads every
// connected recorder, then offers one row per readable recorder sorted by serial; OK hands the
// qualifying rows, in driver order, to the run window and closes only after a successful run.
class LoadSetupWindow : public vcl::Form {
    Q_OBJECT

public:
    struct Environment {
        Hw2Api* api = nullptr;
        std::function<bool(TDateTime)> isValidStart;
        TFormMeasurementSelection* measurementSelection = nullptr;
        LoadProgressWindow* run = nullptr;                                             // none: the program's
        std::function<void(const QString& message, const QString& title)> showWarning; // literal texts
    };

    explicit LoadSetupWindow(QWidget* owner);
    ~LoadSetupWindow() override;

    void setEnvironment(Environment environment) { setupEnvironment_ = std::move(environment); }
    const Environment& setupEnvironment() const { return setupEnvironment_; }

    const std::vector<multiload::SetupRow>& rows() const { return rows_; }
    // The row of a grid row, through the row number kept in its first cell.
    multiload::SetupRow* rowItem(int gridRow);
    // Reading the recorders (close refused meanwhile).
    bool reading() const;

    vcl::StringGrid* TheGrid = nullptr;
    THVMBitBtn* ButtonOK = nullptr;
    THVMBitBtn* ButtonCancel = nullptr;
    vcl::Timer* TheReaderTimer = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;

    // The recorders are read: go on to the rows.
    virtual void recordersRead() = 0;
    virtual QString captionId() const = 0;
    virtual void fillRow(const multiload::SetupRow& row, int gridRow) = 0;
    virtual void TheGridButtonClick(int col, int gridRow) = 0;
    // The run's items; a text identifier of the message when there are none.
    virtual std::vector<RecorderLoadItem> items() const = 0;
    virtual QString noItemsMessageId() const = 0;
    // The program's run window, when the environment names none.
    virtual LoadProgressWindow* programRun() const = 0;

    // Builds the rows from the read recorders, fills the grid and reports the unreadable ones.
    void showRows(const std::vector<ReserveeDevice*>& reservations, const QString& defaultPath);
    void fillGrid();
    void closeWaitWindow();
    void chooseMeasurements(multiload::SetupRow& row, std::int64_t userId);
    void addCellButton(int col, int gridRow);
    void fitGrid();

    std::unique_ptr<TNewMultiHartwatchReader, vcl::ThreadDeleter> reader_;
    std::vector<multiload::SetupRow> rows_;

private:
    void TheReaderTimerOnTimer();
    void ButtonOKClick();

    Environment setupEnvironment_;
};

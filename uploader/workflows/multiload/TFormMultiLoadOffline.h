#pragma once

#include "workflows/multiload/LoadSetupWindow.h"

#include <optional>

class THVMGroupBox;

// Loading several recorders at once: the offline set-up. Per recorder the logs and the folder
// with the file-name prefix; OK saves them through the offline run. No service contact, no erase.
class TFormMultiLoadOffline : public LoadSetupWindow {
    Q_OBJECT

public:
    using UploadItem = multiload::SetupRow;
    // The save dialog: title, initial folder and name; the chosen full path, none when cancelled.
    using SaveChooser = std::function<std::optional<QString>(const QString&, const QString&, const QString&)>;

    explicit TFormMultiLoadOffline(QWidget* owner = nullptr);

    void setSaveChooser(SaveChooser chooser) { chooseSaveFile_ = std::move(chooser); }
    // The folder the default paths start from (OfflineSaveDir, or the files' root folder).
    void setSaveFolder(std::function<QString()> folder) { saveFolder_ = std::move(folder); }

    THVMGroupBox* GroupBoxSelection;

protected:
    void recordersRead() override;
    QString captionId() const override { return QStringLiteral("form_multi_offline_text1"); }
    void fillRow(const multiload::SetupRow& row, int gridRow) override;
    void TheGridButtonClick(int col, int gridRow) override;
    std::vector<RecorderLoadItem> items() const override { return multiload::offlineItems(rows_); }
    QString noItemsMessageId() const override { return QStringLiteral("form_multi_offline_text9"); }
    LoadProgressWindow* programRun() const override;
    void FormShow() override;

private:
    SaveChooser chooseSaveFile_;
    std::function<QString()> saveFolder_;
};

extern TFormMultiLoadOffline* FormMultiLoadOffline;

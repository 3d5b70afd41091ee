#pragma once

#include "platform/vcl/Form.h"
#include "recorders/Hw2Api.h"

#include <QUrl>
#include <functional>

class QLabel;
class THVMButton;
class THVMLabel;

// Tells the user that a connected HW2 recorder needs newer firmware and links to the maker's
// firmware page, a fixed address of this program.
class TFormHw2FirmwareUpgrade : public vcl::Form {
    Q_OBJECT

public:
    explicit TFormHw2FirmwareUpgrade(QWidget* owner = nullptr);

    // True when a connected recorder whose status can be read runs firmware older than 1.25.
    bool isUpgradeNeeded() const;

    // The driver the check asks (the linked library by default).
    void setApi(Hw2Api& api) { api_ = &api; }
    // What opens the page (the desktop's browser by default).
    void setUrlOpener(std::function<void(const QUrl&)> opener) { openUrl_ = std::move(opener); }

    THVMLabel* HVMLabel1;
    QLabel* LabelURL;
    THVMButton* ButtonOK;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LabelURLClick();

    Hw2Api* api_;
    std::function<void(const QUrl&)> openUrl_;
};

// The program's one instance.
extern TFormHw2FirmwareUpgrade* FormHw2FirmwareUpgrade;

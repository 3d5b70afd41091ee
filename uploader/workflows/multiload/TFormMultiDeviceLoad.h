#pragma once

#include "workflows/multiload/LoadSetupWindow.h"

#include <optional>

class QMenu;
class THVMLabel;
class ThreadedWSApi;
struct Assessment;

namespace vcl {
class MenuItem;
}

// Loading several recorders at once: the online set-up. Per recorder the logs, the receiving
// person (the reserved one, or one chosen from the row's menu) and optionally an assessment; OK
// uploads them through the online run. It never erases.
class TFormMultiDeviceLoad : public LoadSetupWindow {
    Q_OBJECT

public:
    using UploadItem = multiload::SetupRow;

    struct ChosenPerson {
        std::int64_t userId = 0;
        QString name;
    };
    struct ChosenAssessment {
        std::int64_t assessmentId = 0;
        TDateTime measurementsFrom;
    };
    // What the window reaches outside itself; the program's own by default.
    struct Services {
        ThreadedWSApi* front = nullptr;
        std::function<std::optional<ChosenPerson>()> selectPerson;
        std::function<std::optional<ChosenAssessment>(std::vector<Assessment*>&)> selectAssessment;
        std::function<void()> showWebServiceErrorMessage;
    };

    explicit TFormMultiDeviceLoad(QWidget* owner = nullptr);
    ~TFormMultiDeviceLoad() override;

    void setServices(Services services) { services_ = std::move(services); }
    const Services& services() const { return services_; }
    // A service query is under way (the grid's buttons wait for it).
    bool querying() const { return pendingQuery_ != nullptr; }

    THVMLabel* HVMLabel1;
    QMenu* PopupMenuPerson;
    vcl::MenuItem* MenuItemNoPerson;
    vcl::MenuItem* MenuItemUsePreparedPerson;
    vcl::MenuItem* MenuItemSelectPerson;
    QMenu* PopupMenuAssessment;
    vcl::MenuItem* MenuItemNoAssessment;
    vcl::MenuItem* MenuItemPreparedAssessment;
    vcl::MenuItem* MenuItemSelectAssessment;

protected:
    void FormShow() override;
    void FormClose() override;
    void recordersRead() override;
    QString captionId() const override { return QStringLiteral("form_multi_device_upload_text1"); }
    void fillRow(const multiload::SetupRow& row, int gridRow) override;
    void TheGridButtonClick(int col, int gridRow) override;
    std::vector<RecorderLoadItem> items() const override { return multiload::onlineItems(rows_); }
    QString noItemsMessageId() const override { return QStringLiteral("form_multi_device_upload_text36"); }
    LoadProgressWindow* programRun() const override;

private:
    struct Query;

    void preparePersonMenu(const multiload::SetupRow& row);
    void prepareAssessmentMenu(const multiload::SetupRow& row);
    void changeCurrentRow(const std::function<void(multiload::SetupRow&)>& change);
    void MenuItemSelectPersonClick();
    void MenuItemSelectAssessmentClick();
    void onReserveesReceived(const std::shared_ptr<Query>& query);
    void onAssessmentsReceived(const std::shared_ptr<Query>& query);
    void onQueryFailed(const std::shared_ptr<Query>& query, bool closeAfter);
    bool startQuery(const std::shared_ptr<Query>& query, const std::function<bool()>& start);

    Services services_;
    int currentRow_ = 0;
    std::shared_ptr<Query> pendingQuery_;
    std::shared_ptr<Query> reservations_; // holds the answer the rows point into
};

extern TFormMultiDeviceLoad* FormMultiDeviceLoad;

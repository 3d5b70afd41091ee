/*
 * Supplies the main window with an object for each subsystem interface it talks to, nearly all of
 * them fixed answers. Calls that would normally end later, such as a recorder search, an upload or
 * a version check, post their closure to the UI thread, so callers see the usual order of call
 * first, result afterwards. Modal windows return at once from showModal, and the getters asked
 * next report nothing chosen. Only the options dialog and the about box reach real forms, through
 * global pointers that must be set before they are shown.
 */
#include "shell/program/ProgramNeighbours.h"

#include "platform/vcl/UiThread.h"
#include "shell/TFormAbout.h"
#include "shell/TFormOption.h"

#include <QCoreApplication>

namespace {

using namespace mainwindow;

// Keeps the settings it is given; makes no calls.
class OfflineWebService : public WebServiceClient {
public:
    // Proxy settings are discarded; of the values passed to this class only the server address and
    // the user name are stored.
    void setProxy(const QString&, int, const QString&, const QString&) override {}
    void setServerAddress(const QString& baseAddress) override { address_ = baseAddress; }
    // The second string is dropped on purpose of the signature: it is unnamed, and no getter could
    // return it.
    void setCredentials(const QString& user, const QString&) override { user_ = user; }
    QString getUserName() const override { return user_; }
    QString getServerAddress() const override { return address_; }

private:
    QString address_;
    QString user_;
};

// Finds no recorder; the search still completes after the call that started it.
class NoRecorderReader : public DeviceReader {
public:
    void setOnSearchComplete(Closure closure) override { onSearchComplete_ = std::move(closure); }
    void findHavelmoorDevice() override { complete(); }
    void findNewHavelmoorDevice() override { complete(); }
    // The answers are constants that agree with one another before, during and after a search: no
    // device, a count of 0, an empty type name and "-" as the serial.
    int searchOutcome() const override { return NoDeviceFound; }
    int getDeviceCount() const override { return 0; }
    QString getDeviceTypeName() const override { return {}; }
    QString getDeviceSerial() const override { return QStringLiteral("-"); }
    void reset() override {}

private:
    // Works on a copy of the closure, because the posted one is moved away: the member stays set,
    // so a second search reports its end too. With no closure registered, nothing is posted.
    void complete() {
        if (Closure closure = onSearchComplete_)
            vcl::postToUiThread(std::move(closure), QCoreApplication::instance());
    }
    Closure onSearchComplete_;
};

// Ends at once, through the finished closure.
class EndingFlow : public DeviceFlow {
public:
    void setOnFinished(Closure closure) override { onFinished_ = std::move(closure); }
    // Posts the end instead of calling it, so the caller's code after start() runs before the
    // finished closure does. The copy keeps onFinished_ usable for the next start.
    void start() override {
        if (Closure closure = onFinished_)
            vcl::postToUiThread(std::move(closure), QCoreApplication::instance());
    }

private:
    Closure onFinished_;
};

// Delegates to an EndingFlow: the closure set here becomes the flow's finished closure, and
// uploadFromDevice ends through it whatever number it is given.
class EndingUploadWindow : public UploadWindow {
public:
    void setOnProcessFinished(Closure closure) override { flow_.setOnFinished(std::move(closure)); }
    void uploadFromDevice(int) override { flow_.start(); }

private:
    EndingFlow flow_;
};

// Windows that do not open and answer as if closed without a choice.
class ClosedWindow : public ModalWindow {
public:
    void showModal() override {}
};

// A caller that shows the dialog and then asks loggedIn() gets the same answer as after a
// cancelled login, and every role is denied.
class ClosedLogin : public LoginDialog {
public:
    void showModal() override {}
    bool loggedIn() const override { return false; }
    bool hasRole(const QString&) const override { return false; }
};

class ClosedDeviceSelection : public DeviceSelectionWindow {
public:
    void showModal() override {}
    int deviceGeneration() const override { return 0; }
};

// No service to ask: every check fails after the call.
class UnreachableService : public VersionCheck {
public:
    // The return value true and the later failure belong together: the outcome arrives only
    // through onFailure. The success continuation is never run and neither QString pointer is
    // written to.
    bool checkVersion(const QString&, const QString&, QString*, QString*, Continuation,
                      Continuation onFailure) override {
        vcl::postToUiThread(std::move(onFailure), QCoreApplication::instance());
        return true;
    }
};

// The program's options dialog and about box, created at start-up after the main window.
class OptionsDialog : public OptionsWindow {
public:
    // FormOption is dereferenced without a test, so the window must have been created before this
    // call. It is read anew each time, which lets the adapter outlive one form and serve the next.
    void showModal() override { FormOption->showModal(); }
    bool endpointChanged() const override { return FormOption->endpointChanged; }
};

class AboutBox : public ModalWindow {
public:
    // The same condition holds here: FormAbout must point to a live form.
    void showModal() override { FormAbout->showModal(); }
};

class ClosedPreparation : public PreparationWindow {
public:
    void showModal() override {}
    void setMultiMode(bool) override {}
};

class ClosedFirmwareNotice : public FirmwareNotice {
public:
    void showModal() override {}
    bool isUpgradeNeeded() const override { return false; }
};

class ClosedConfiguration : public ConfigurationWindow {
public:
    void showModal() override {}
    bool connectDevice() override { return false; }
};

class ClosedMultiConfiguration : public MultiConfigurationWindow {
public:
    void showModal() override {}
    bool hasSeveralDevices() override { return false; }
};

class ClosedHvxImport : public HvxImportWindow {
public:
    void showModal() override {}
    void setFileName(const QString&) override {}
};

class ClosedSdfUpload : public SdfUploadWindow {
public:
    void showModal() override {}
    void setFiles(const QStringList&) override {}
    void setUserId(std::int64_t) override {}
};

// Shows no window and gives fixed answers that fit together: result 2, selected id 0 and no user
// for whatever id is looked up.
class ClosedUserSelection : public UserSelectionWindow {
public:
    void showModal() override {}
    void setResetSearch(bool) override {}
    void setHideAddPerson(bool) override {}
    int result() const override { return 2; }
    std::int64_t selectedId() const override { return 0; }
    std::optional<std::int64_t> getUserById(std::int64_t) const override { return std::nullopt; }
};

} // namespace

// Holds every connected object by value in one heap allocation, so the addresses handed out below
// stay valid as long as the owning ProgramNeighbours lives.
struct ProgramNeighbours::Connections {
    OfflineWebService webService;
    NoRecorderReader deviceReader;
    EndingFlow singleUserUpload;
    EndingFlow offlineSave;
    ClosedLogin login;
    ClosedDeviceSelection selectDevice;
    OptionsDialog options;
    AboutBox about;
    ClosedWindow accountInfo;
    EndingUploadWindow multiUser;
    ClosedWindow multiDeviceLoad;
    ClosedWindow multiLoadOffline;
    ClosedPreparation prepareDevices;
    ClosedWindow multiPrepareDevices;
    ClosedFirmwareNotice firmwareUpgrade;
    ClosedConfiguration newHartwatchConf;
    ClosedMultiConfiguration multiNewHartwatchConf;
    ClosedConfiguration hartwatchConf;
    ClosedHvxImport hvxReader;
    ClosedSdfUpload sdfReader;
    ClosedUserSelection userSelection;
    UnreachableService versionCheck;
};

ProgramNeighbours::ProgramNeighbours() : connections_(std::make_unique<Connections>()) {
    Connections& c = *connections_;
    // The pointers follow the field order of mainwindow::Neighbours. Several members share a
    // class, for example newHartwatchConf and hartwatchConf or accountInfo and multiDeviceLoad, so
    // swapping two of these would still compile and connect the wrong window. The version check is
    // not in the list; it is reached through versionCheck().
    neighbours_ = {&c.webService,
                   &c.deviceReader,
                   &c.singleUserUpload,
                   &c.offlineSave,
                   &c.login,
                   &c.selectDevice,
                   &c.options,
                   &c.about,
                   &c.accountInfo,
                   &c.multiUser,
                   &c.multiDeviceLoad,
                   &c.multiLoadOffline,
                   &c.prepareDevices,
                   &c.multiPrepareDevices,
                   &c.firmwareUpgrade,
                   &c.newHartwatchConf,
                   &c.multiNewHartwatchConf,
                   &c.hartwatchConf,
                   &c.hvxReader,
                   &c.sdfReader,
                   &c.userSelection};
}

// Defined here because unique_ptr needs the complete type of the struct to delete it, and that
// type is complete only in this source file.
ProgramNeighbours::~ProgramNeighbours() = default;

VersionCheck& ProgramNeighbours::versionCheck() {
    return connections_->versionCheck;
}

void ProgramNeighbours::initializeWebServices() {}

void ProgramNeighbours::finalizeWebServices() {}

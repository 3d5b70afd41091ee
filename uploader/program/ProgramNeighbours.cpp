/*
 * Links the interfaces the main window works with to the program's real windows, recorder reader
 * and service clients. Most adapters keep no state: a call looks up a global window pointer or
 * shared object at that moment, so the adapters can be built before the windows exist. The
 * constructor builds them together in one Connections object and puts their addresses into the
 * table that neighbours() returns, so the table is valid just as long as this object lives. The
 * web-service layer has its own start and end calls, which treat the synchronous client and the
 * asynchronous front in opposite order.
 */
#include "program/ProgramNeighbours.h"

#include "accounts/TFormAccountInfo.h"
#include "accounts/TFormLogin.h"
#include "accounts/ThreadedAccountServices.h"
#include "accounts/people/TFormUserSelection.h"
#include "workflows/hvximport/TFormHvxReader.h"
#include "workflows/sdfupload/TFormSdfReader.h"
#include "platform/vcl/UiThread.h"
#include "recorders/configuration/TFormHartwatchConf.h"
#include "recorders/configuration/TFormHw2FirmwareUpgrade.h"
#include "recorders/configuration/TFormMultiNewHartwatchConf.h"
#include "recorders/configuration/TFormNewHartwatchConf.h"
#include "recorders/reading/HeaderService.h"
#include "recorders/reading/TFormHartwatchReader.h"
#include "recorders/reading/TFormNewHartwatchReader.h"
#include "recorders/reading/TFormSelectDevice.h"
#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/UiDispatcher.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/options/DBApi.h"
#include "program/mainwindow/TFormMain.h"
#include "shell/windows/TFormAbout.h"
#include "shell/windows/TFormOption.h"
#include "webservice/ThreadedWSApi.h"
#include "webservice/WSApi.h"
#include "workflows/multiload/TFormMultiDeviceLoad.h"
#include "workflows/multiload/TFormMultiLoadOffline.h"
#include "workflows/preparation/TFormMultiPrepareDevices.h"
#include "workflows/preparation/TFormPrepareDevices.h"
#include "program/ProgramSingleFlows.h"
#include "workflows/upload/TFormMultiUser.h"

#include <QCoreApplication>

// The adapters have a namespace of their own, not an anonymous one: ProgramNeighbours::Connections,
// a class with linkage, holds them.
namespace programneighbours {

using namespace mainwindow;

// The program's service client.
class ServiceClient : public WebServiceClient {
public:
    void setProxy(const QString& host, int port, const QString& user, const QString& password) override {
        WSApi::global().setProxy(host, port, user, password);
    }
    void setServerAddress(const QString& baseAddress) override {
        WSApi::global().setServerAddress(baseAddress);
    }
    void setCredentials(const QString& user, const QString& password) override {
        // The settings go to the shared client, not into this adapter. The single-user upload asks
        // the same client for the user name, so a name set here is the one it sees.
        WSApi::global().setCredentials(user, password);
    }
    QString getUserName() const override { return WSApi::global().getUserName(); }
    QString getServerAddress() const override { return WSApi::global().getServerAddress(); }
};

// The data root as the options window stores it. Options are read on the user-interface thread
// only; a worker asking for a folder waits for that thread.
QString storedFilesRoot() {
    QString root;
    // The lambda writes into a local of this function, so the call has to block until it has run.
    // A worker in here therefore needs the user-interface thread to be free: if that thread were
    // waiting for the same worker, neither would go on. With no stored option the result is the
    // empty text given as fallback.
    vcl::runOnUiThread(
        [&root] { root = dbApi().getString(QStringLiteral("PersonalFileSystemRootDir"), {}); });
    return root;
}

// The program's login dialog.
class LoginWindow : public LoginDialog {
public:
    void showModal() override {
        if (FormLogin)
            FormLogin->showModal();
    }
    // A missing window counts as not logged in and, below, as having no role, so callers need no
    // test of their own before the windows are created.
    bool loggedIn() const override { return FormLogin && FormLogin->loggedIn(); }
    bool hasRole(const QString& role) const override { return FormLogin && FormLogin->hasRole(role); }
};

class AccountWindow : public ModalWindow {
public:
    void showModal() override {
        if (FormAccountInfo)
            FormAccountInfo->showModal();
    }
};

// The reading facade over the reader windows of both generations.
class FacadeDeviceReader : public DeviceReader {
public:
    FacadeDeviceReader() {
        // The reader keeps addresses of the two window members. Members are constructed before
        // this body runs, so both are complete when they are handed over.
        reader().setEnvironment({&firstGeneration_, &secondGeneration_, &reading::threadedHeaderService(),
                                 &reading::uiThreadDispatcher()});
    }
    // A destructor body runs before the members are destroyed, so the shared reader loses its
    // pointers to the two windows while these still exist. Without this step it would keep
    // addresses of destroyed objects.
    ~FacadeDeviceReader() override { reader().setEnvironment({}); }

    // There is one closure slot on a reader that the single-user upload and the offline save also
    // use. Setting it here replaces the closure that was there before.
    void setOnSearchComplete(Closure closure) override { reader().OnSearchComplete = std::move(closure); }
    void findHavelmoorDevice() override { reader().findHavelmoorDevice(); }
    void findNewHavelmoorDevice() override { reader().findNewHavelmoorDevice(); }
    int searchOutcome() const override { return reader().searchOutcome; }
    int getDeviceCount() const override { return reader().getDeviceCount(); }
    QString getDeviceTypeName() const override { return reader().getDeviceTypeName(); }
    QString getDeviceSerial() const override { return reader().getDeviceSerial(); }
    void reset() override { reader().reset(); }

private:
    static TIbiDeviceReader& reader() { return TIbiDeviceReader::global(); }

    TFormHartwatchReader firstGeneration_;
    TFormNewHartwatchReader secondGeneration_;
};

// Ends at once, through the finished closure.
class EndingFlow : public DeviceFlow {
public:
    void setOnFinished(Closure closure) override { onFinished_ = std::move(closure); }
    void start() override {
        if (Closure closure = onFinished_)
            vcl::postToUiThread(std::move(closure), QCoreApplication::instance());
    }

private:
    Closure onFinished_;
};

// The program's single-device upload window, created at start-up.
class MultiUserUploadWindow : public UploadWindow {
public:
    void setOnProcessFinished(Closure closure) override { onFinished_ = std::move(closure); }
    void uploadFromDevice(RecorderGeneration deviceType) override {
        if (!FormMultiUser) {
            // Without a window the upload ends at once, but the closure is posted instead of
            // called. The caller thus gets its end notice after uploadFromDevice has returned, and
            // code following the call in the caller has already run.
            if (Closure closure = onFinished_)
                vcl::postToUiThread(std::move(closure), QCoreApplication::instance());
            return;
        }
        // The closure is copied into the window's handler when the upload starts. A later
        // setOnProcessFinished therefore changes the next upload and not the one under way. An
        // empty closure is allowed and is tested when the upload ends.
        FormMultiUser->OnProcessFinished = [closure = onFinished_](QObject*) {
            if (closure)
                closure();
        };
        // The window takes the generation as a number: First is passed as 1 and Second as 2, the
        // same numbers that SelectDeviceWindow turns back into generations.
        FormMultiUser->uploadFromDevice(deviceType == RecorderGeneration::First ? 1 : 2);
    }

private:
    Closure onFinished_;
};

// Windows that do not open and answer as if closed without a choice.
class ClosedWindow : public ModalWindow {
public:
    void showModal() override {}
};

// Loading several recorders at once, online and offline.
template <class Window, Window** instance> class ProgramModalWindow : public ModalWindow {
public:
    // The template takes the address of the global window pointer, not its value. The pointer is
    // read at each opening, so an adapter built while it was still null finds the window created
    // later.
    void showModal() override {
        if (*instance)
            (*instance)->showModal();
    }
};
using MultiDeviceLoadWindow = ProgramModalWindow<TFormMultiDeviceLoad, &FormMultiDeviceLoad>;
using MultiLoadOfflineWindow = ProgramModalWindow<TFormMultiLoadOffline, &FormMultiLoadOffline>;

class SelectDeviceWindow : public DeviceSelectionWindow {
public:
    void showModal() override {
        if (FormSelectDevice)
            FormSelectDevice->showModal();
    }
    RecorderGeneration deviceGeneration() const override {
        // Numbers other than 1 and 2 mean that no generation was chosen. A missing window is given
        // 0 and so ends in the default branch too: 0 gives None, 1 gives First, 2 gives Second.
        switch (FormSelectDevice ? FormSelectDevice->deviceGeneration() : 0) {
        case 1:
            return RecorderGeneration::First;
        case 2:
            return RecorderGeneration::Second;
        default:
            return RecorderGeneration::None;
        }
    }
};

// The about box's question to the analysis service, on the program's asynchronous service front.
// The product and version texts must outlive the running check, so they are kept here.
class ServiceVersionCheck : public VersionCheck {
public:
    bool checkVersion(const QString& product, const QString& version, QString* status, QString* updateAddress,
                      Continuation onSuccess, Continuation onFailure) override {
        // This test has to come before the two assignments. A running check still holds the
        // addresses of product_ and version_, and a new value would change the texts under it. On
        // this path nothing is started and neither continuation is called, so the caller has to
        // handle false itself.
        if (ThreadedWSApi::global().busy())
            return false;
        product_ = product;
        version_ = version;
        // The result pointers are passed on unchanged. The caller must keep status and
        // updateAddress alive until the check has ended, just as the two texts are kept here.
        return ThreadedAccountServices::global().checkVersion(&product_, &version_, status, updateAddress,
                                                              std::move(onSuccess), std::move(onFailure));
    }

private:
    QString product_;
    QString version_;
};

// The program's options dialog and about box, created at start-up after the main window.
class OptionsDialog : public OptionsWindow {
public:
    // FormOption is used without a null test, here and in endpointChanged, so both calls need the
    // options window to exist: after the windows are created and before they are destroyed.
    void showModal() override { FormOption->showModal(); }
    bool endpointChanged() const override { return FormOption->endpointChanged; }
};

class AboutBox : public ModalWindow {
public:
    void showModal() override { FormAbout->showModal(); }
};

// The preparation chooser and the multi-device preparation, created at start-up.
class PrepareDevicesWindow : public PreparationWindow {
public:
    void showModal() override {
        if (FormPrepareDevices)
            FormPrepareDevices->showModal();
    }
    // The mode is written straight to the window and not kept in the adapter. Set it before
    // showModal, which holds the caller until the window closes; a call made while there is no
    // window has no later effect.
    void setMultiMode(bool multiMode) override {
        if (FormPrepareDevices)
            FormPrepareDevices->multiMode = multiMode;
    }
};

class MultiPrepareDevicesWindow : public ModalWindow {
public:
    void showModal() override {
        if (FormMultiPrepareDevices)
            FormMultiPrepareDevices->showModal();
    }
};

// The second-generation configuration windows, created at start-up.
class Hw2FirmwareNotice : public FirmwareNotice {
public:
    void showModal() override { FormHw2FirmwareUpgrade->showModal(); }
    bool isUpgradeNeeded() const override { return FormHw2FirmwareUpgrade->isUpgradeNeeded(); }
};

class NewHartwatchConfiguration : public ConfigurationWindow {
public:
    void showModal() override { FormNewHartwatchConf->showModal(); }
    bool connectDevice() override { return FormNewHartwatchConf->connectDevice(-1); }
};

class MultiNewHartwatchConfiguration : public MultiConfigurationWindow {
public:
    void showModal() override { FormMultiNewHartwatchConf->showModal(); }
    bool hasSeveralDevices() override { return FormMultiNewHartwatchConf->hasSeveralDevices(); }
};

// The first-generation settings dialog, created at start-up; it finds its recorder itself.
class HartwatchConfiguration : public ConfigurationWindow {
public:
    void showModal() override {
        if (FormHartwatchConf)
            FormHartwatchConf->showModal();
    }
    // A missing window gives false, the same answer as a recorder that could not be connected, so
    // the caller has one failure case to handle.
    bool connectDevice() override { return FormHartwatchConf && FormHartwatchConf->connectDevice(nullptr); }
};

// The program's HVX import, created at start-up.
class HvxImport : public HvxImportWindow {
public:
    void showModal() override {
        if (FormHvxReader)
            FormHvxReader->showModal();
    }
    // This only hands over the path; the file is neither opened nor checked here. Without a window
    // the path is dropped and not saved for a window created later.
    void setFileName(const QString& path) override {
        if (FormHvxReader)
            FormHvxReader->hvxPath = path;
    }
};

// The program's SDF upload window, created at start-up.
class SdfUploadDialog : public SdfUploadWindow {
public:
    void showModal() override {
        if (FormSdfReader)
            FormSdfReader->showModal();
    }
    void setFiles(const QStringList& paths) override {
        if (FormSdfReader)
            FormSdfReader->setFiles(paths);
    }
    void setUserId(std::int64_t userId) override {
        if (FormSdfReader)
            FormSdfReader->userId = userId;
    }
};

// The program's person selection.
class UserSelectionDialog : public UserSelectionWindow {
public:
    void showModal() override {
        if (FormUserSelection)
            FormUserSelection->showModal();
    }
    void setResetSearch(bool reset) override {
        if (FormUserSelection)
            FormUserSelection->resetOnShow = reset;
    }
    void setHideAddPerson(bool hide) override {
        if (FormUserSelection)
            FormUserSelection->hideAddPerson = hide;
    }
    int result() const override { return FormUserSelection ? FormUserSelection->result : 2; }
    std::int64_t selectedId() const override {
        return FormUserSelection ? FormUserSelection->selectedUserId() : 0;
    }
    // The id is copied out, so no pointer into the window's user list leaves the adapter. An
    // unknown id and a missing window both give an empty optional, which stays distinct from a
    // real id of any value, 0 included.
    std::optional<std::int64_t> getUserById(std::int64_t id) const override {
        const User* user = FormUserSelection ? FormUserSelection->getUserById(id) : nullptr;
        return user ? std::optional<std::int64_t>(user->userId) : std::nullopt;
    }
};

} // namespace programneighbours

using namespace programneighbours;

// Members are constructed from top to bottom and destroyed in reverse. The device reader stands
// before the two flows, so the shared reader has its environment when they are built and keeps it
// until they are gone. Keep that order when adding members. The version check is not in the
// neighbours table and is reached through versionCheck().
struct ProgramNeighbours::Connections {
    ServiceClient webService;
    FacadeDeviceReader deviceReader;
    // The single-user upload and the offline save.
    singleflows::SingleUserUploadFlow singleUserUpload;
    singleflows::OfflineSaveFlow offlineSave;
    LoginWindow login;
    SelectDeviceWindow selectDevice;
    OptionsDialog options;
    AboutBox about;
    AccountWindow accountInfo;
    MultiUserUploadWindow multiUser;
    MultiDeviceLoadWindow multiDeviceLoad;
    MultiLoadOfflineWindow multiLoadOffline;
    PrepareDevicesWindow prepareDevices;
    MultiPrepareDevicesWindow multiPrepareDevices;
    Hw2FirmwareNotice firmwareUpgrade;
    NewHartwatchConfiguration newHartwatchConf;
    MultiNewHartwatchConfiguration multiNewHartwatchConf;
    HartwatchConfiguration hartwatchConf;
    HvxImport hvxReader;
    SdfUploadDialog sdfReader;
    UserSelectionDialog userSelection;
    ServiceVersionCheck versionCheck;
};

ProgramNeighbours::ProgramNeighbours() : connections_(std::make_unique<Connections>()) {
    Connections& c = *connections_;
    // The table is filled by position, so this list must follow the field order of
    // mainwindow::Neighbours. The compiler catches a mix-up of different interfaces but not of two
    // adapters with the same base, such as about and accountInfo, or newHartwatchConf and
    // hartwatchConf.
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
    // From here on, questions for the data root reach the stored option. Only the function is
    // registered, and the option is read anew at each question, so a changed setting needs no new
    // registration.
    common().setFilesRootOption(&storedFilesRoot);
}

ProgramNeighbours::~ProgramNeighbours() {
    // Takes back the constructor's registration, so folder questions asked after this object has
    // gone no longer reach the options.
    common().setFilesRootOption({});
}

// The same object is returned each time, so its callers share the kept texts and the busy test.
// The reference must not be used after this object is destroyed.
VersionCheck& ProgramNeighbours::versionCheck() {
    return connections_->versionCheck;
}

// The synchronous client is ready before the front starts. The end runs in reverse, so the client
// is still there while the front shuts down.
void ProgramNeighbours::initializeWebServices() {
    WSApi::global().initialize();
    ThreadedWSApi::global().initialize();
}

void ProgramNeighbours::finalizeWebServices() {
    ThreadedWSApi::global().finalize();
    WSApi::global().finalize();
}

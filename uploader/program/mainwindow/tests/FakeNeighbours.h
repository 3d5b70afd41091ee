/*
 * Stands in for the main window's neighbours in tests: a test sets public fields to choose
 * outcomes, drives the window, then reads the shared log and the recorded values. Windows answer
 * inside showModal and run their hook there, while device searches, flows and the multi-user
 * upload post their completion closure to the user-interface thread, so a test must let that
 * thread handle posted calls before it can see the completion. FakeNeighbours owns the log and the
 * fakes and hands out pointers to them.
 */
#pragma once

#include "platform/vcl/UiThread.h"
#include "program/mainwindow/MainWindowNeighbours.h"

#include <QStringList>
#include <functional>
#include <vector>

// Fakes of everything the main window calls. Each call is appended to one shared log, so tests
// can check the order of calls across neighbours; windows run an optional hook when shown.
namespace fakes {

using namespace mainwindow;

class FakeWebService : public WebServiceClient {
public:
    struct Proxy {
        QString host;
        int port;
        QString user;
        QString password;
    };

    explicit FakeWebService(QStringList& log) : log_(log) {}
    // Adds one entry to proxies for a call and nothing to the log, so a test can check the values
    // but not their order against other neighbours. The server address is not logged either, and
    // keeps just its last value.
    void setProxy(const QString& host, int port, const QString& user, const QString& password) override {
        proxies.push_back({host, port, user, password});
    }
    void setServerAddress(const QString& baseAddress) override { address = baseAddress; }
    void setCredentials(const QString& name, const QString& password) override {
        // The log gets the name alone; a test finds the password in credentialsPassword.
        log_ << QStringLiteral("setCredentials(%1)").arg(name);
        user = name;
        credentialsPassword = password;
    }
    QString getUserName() const override { return user; }
    QString getServerAddress() const override { return address; }

    std::vector<Proxy> proxies;
    QString address;
    QString user;
    QString credentialsPassword;

private:
    QStringList& log_;
};

// Completes every search after the call, like the real facade, with the outcome set here.
class FakeDeviceReader : public DeviceReader {
public:
    explicit FakeDeviceReader(QStringList& log) : log_(log) {}
    void setOnSearchComplete(Closure closure) override { onSearchComplete_ = std::move(closure); }
    void findHavelmoorDevice() override { search(QStringLiteral("findHavelmoorDevice")); }
    void findNewHavelmoorDevice() override { search(QStringLiteral("findNewHavelmoorDevice")); }
    int searchOutcome() const override { return outcome; }
    int getDeviceCount() const override { return count; }
    QString getDeviceTypeName() const override { return typeName; }
    QString getDeviceSerial() const override { return serial; }
    void reset() override { log_ << QStringLiteral("reader.reset"); }

    // These fields are read when the getter is called, not captured by the search, so a test can
    // still change them between the search call and its posted completion.
    int outcome = MeasurementsFound;
    int count = 1;
    QString typeName = QStringLiteral("Havelmoor Hartwatch 2");
    QString serial = QStringLiteral("HW2-0042");

private:
    void search(const QString& call) {
        log_ << call;
        // Posts a copy, so the stored closure also serves the next search. With no closure set,
        // the call is logged and nothing completes.
        if (Closure closure = onSearchComplete_)
            vcl::postToUiThread(std::move(closure));
    }
    QStringList& log_;
    Closure onSearchComplete_;
};

// Logs its start; finishes through its closure after the call.
class FakeFlow : public DeviceFlow {
public:
    FakeFlow(QStringList& log, QString name) : log_(log), name_(std::move(name)) {}
    void setOnFinished(Closure closure) override { onFinished_ = std::move(closure); }
    void start() override {
        log_ << name_ + QStringLiteral(".start");
        // The copy leaves onFinished_ in place for a second start. The log entry comes first, so
        // singleUser.start precedes whatever the closure logs.
        if (Closure closure = onFinished_)
            vcl::postToUiThread(std::move(closure));
    }

private:
    QStringList& log_;
    QString name_;
    Closure onFinished_;
};

// The modal part every fake window shares.
inline QString generationName(RecorderGeneration generation) {
    // The text ends up in log entries: an upload for RecorderGeneration::Second is logged as
    // multiUser.uploadFromDevice(second). None leaves the switch and takes the final return.
    switch (generation) {
    case RecorderGeneration::First:
        return QStringLiteral("first");
    case RecorderGeneration::Second:
        return QStringLiteral("second");
    case RecorderGeneration::None:
        break;
    }
    return QStringLiteral("none");
}

// Supplies showModal for a window interface; the derived fakes add the interface's other methods
// and use the protected log and name for their own entries.
template <class Interface> class FakeModal : public Interface {
public:
    FakeModal(QStringList& log, QString name) : log(log), name(std::move(name)) {}
    void showModal() override {
        // Logged before the hook runs, so entries made by the hook follow the window's name. The
        // call returns as soon as the hook does, without waiting for input.
        log << name;
        if (onShow)
            onShow();
    }
    std::function<void()> onShow;

protected:
    QStringList& log;
    QString name;
};

using FakeWindow = FakeModal<ModalWindow>;

class FakeLogin : public FakeModal<LoginDialog> {
public:
    using FakeModal::FakeModal;
    // Does not depend on showModal having run: with loginSucceeds set, the answer is true even
    // before the dialog is shown.
    bool loggedIn() const override { return loginSucceeds; }
    // The match is exact and case-sensitive, and it ignores loginSucceeds, so a test sets the two
    // flags separately.
    bool hasRole(const QString& role) const override { return pro && role == QLatin1String("PRO"); }
    bool loginSucceeds = false;
    bool pro = false;
};

class FakeDeviceSelection : public FakeModal<DeviceSelectionWindow> {
public:
    using FakeModal::FakeModal;
    RecorderGeneration deviceGeneration() const override { return generation; }
    RecorderGeneration generation = RecorderGeneration::None;
};

class FakeOptions : public FakeModal<OptionsWindow> {
public:
    using FakeModal::FakeModal;
    bool endpointChanged() const override { return changed; }
    bool changed = false;
};

class FakeUploadWindow : public UploadWindow {
public:
    explicit FakeUploadWindow(QStringList& log) : log_(log) {}
    void setOnProcessFinished(Closure closure) override { onFinished_ = std::move(closure); }
    void uploadFromDevice(RecorderGeneration deviceType) override {
        log_ << QStringLiteral("multiUser.uploadFromDevice(%1)").arg(generationName(deviceType));
        // The finish is posted, so it arrives after uploadFromDevice has returned to its caller.
        if (Closure closure = onFinished_)
            vcl::postToUiThread(std::move(closure));
    }

private:
    QStringList& log_;
    Closure onFinished_;
};

class FakePreparation : public FakeModal<PreparationWindow> {
public:
    using FakeModal::FakeModal;
    // The flag is written as a number: true logs setMultiMode(1), false setMultiMode(0).
    void setMultiMode(bool multiMode) override { log << QStringLiteral("setMultiMode(%1)").arg(multiMode); }
};

class FakeFirmwareNotice : public FakeModal<FirmwareNotice> {
public:
    using FakeModal::FakeModal;
    bool isUpgradeNeeded() const override { return needed; }
    bool needed = false;
};

class FakeConfiguration : public FakeModal<ConfigurationWindow> {
public:
    using FakeModal::FakeModal;
    bool connectDevice() override {
        log << name + QStringLiteral(".connectDevice");
        // The hook runs while the connection attempt is still in progress for the caller. Since
        // connects is read afterwards, the hook can also decide the result.
        if (onConnect)
            onConnect();
        return connects;
    }
    bool connects = false;
    std::function<void()> onConnect;
};

class FakeMultiConfiguration : public FakeModal<MultiConfigurationWindow> {
public:
    using FakeModal::FakeModal;
    // Leaves no log entry, so a test sees only the windows opened as a result of the answer.
    bool hasSeveralDevices() override { return several; }
    bool several = false;
};

class FakeHvxImport : public FakeModal<HvxImportWindow> {
public:
    using FakeModal::FakeModal;
    void setFileName(const QString& path) override { log << QStringLiteral("hvx.setFileName(%1)").arg(path); }
};

class FakeSdfUpload : public FakeModal<SdfUploadWindow> {
public:
    using FakeModal::FakeModal;
    void setFiles(const QStringList& paths) override {
        // Paths are joined in the order given: a.sdf and b.sdf log sdf.setFiles(a.sdf,b.sdf), and
        // an empty list logs sdf.setFiles().
        log << QStringLiteral("sdf.setFiles(%1)").arg(paths.join(QLatin1Char(',')));
    }
    void setUserId(std::int64_t userId) override { log << QStringLiteral("sdf.setUserId(%1)").arg(userId); }
};

class FakeUserSelection : public FakeModal<UserSelectionWindow> {
public:
    using FakeModal::FakeModal;
    void setResetSearch(bool reset) override { log << QStringLiteral("setResetSearch(%1)").arg(reset); }
    void setHideAddPerson(bool hide) override { log << QStringLiteral("setHideAddPerson(%1)").arg(hide); }
    int result() const override { return chosen ? 1 : 2; }
    std::int64_t selectedId() const override { return 7; }
    std::optional<std::int64_t> getUserById(std::int64_t id) const override {
        // Only the id from selectedId() is found: 7 gives 4711 while known is true, and anything
        // else gives no value. As the two numbers differ, an entry such as sdf.setUserId(4711)
        // shows that the looked-up id was passed on, not the selected one.
        return id == 7 && known ? std::optional<std::int64_t>(4711) : std::nullopt;
    }
    bool chosen = true;
    bool known = true;
};

struct FakeNeighbours {
    // Must stay the first member: the fakes below bind references to it in their initialisers, and
    // members are built in declaration order and destroyed in reverse.
    QStringList log;
    FakeWebService webService{log};
    FakeDeviceReader deviceReader{log};
    FakeFlow singleUserUpload{log, QStringLiteral("singleUser")};
    FakeFlow offlineSave{log, QStringLiteral("offline")};
    FakeLogin login{log, QStringLiteral("login")};
    FakeDeviceSelection selectDevice{log, QStringLiteral("selectDevice")};
    FakeOptions options{log, QStringLiteral("options")};
    FakeWindow about{log, QStringLiteral("about")};
    FakeWindow accountInfo{log, QStringLiteral("accountInfo")};
    FakeUploadWindow multiUser{log};
    FakeWindow multiDeviceLoad{log, QStringLiteral("multiDeviceLoad")};
    FakeWindow multiLoadOffline{log, QStringLiteral("multiLoadOffline")};
    FakePreparation prepareDevices{log, QStringLiteral("prepareDevices")};
    FakeWindow multiPrepareDevices{log, QStringLiteral("multiPrepareDevices")};
    FakeFirmwareNotice firmwareUpgrade{log, QStringLiteral("firmwareUpgrade")};
    FakeConfiguration newHartwatchConf{log, QStringLiteral("newHartwatchConf")};
    FakeMultiConfiguration multiNewHartwatchConf{log, QStringLiteral("multiNewHartwatchConf")};
    FakeConfiguration hartwatchConf{log, QStringLiteral("hartwatchConf")};
    FakeHvxImport hvxReader{log, QStringLiteral("hvxReader")};
    FakeSdfUpload sdfReader{log, QStringLiteral("sdfReader")};
    FakeUserSelection userSelection{log, QStringLiteral("userSelection")};

    // The pointers lead into this object, so it must outlive every user of the result and stay
    // where it is. The list is positional: swapping two entries of the same type, such as about
    // and accountInfo, would still compile but send calls to the wrong fake.
    Neighbours neighbours() {
        return {&webService,
                &deviceReader,
                &singleUserUpload,
                &offlineSave,
                &login,
                &selectDevice,
                &options,
                &about,
                &accountInfo,
                &multiUser,
                &multiDeviceLoad,
                &multiLoadOffline,
                &prepareDevices,
                &multiPrepareDevices,
                &firmwareUpgrade,
                &newHartwatchConf,
                &multiNewHartwatchConf,
                &hartwatchConf,
                &hvxReader,
                &sdfReader,
                &userSelection};
    }
};

} // namespace fakes

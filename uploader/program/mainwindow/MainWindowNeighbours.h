#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

// What the main window uses of the other subsystems' objects and windows, each behind a small
// interface of its own: the program connects the real objects, tests connect fakes.
namespace mainwindow {

using Closure = std::function<void()>;

// Outcome of a recorder search.
enum SearchOutcome : int { SearchFailed = 0, NoMeasurements = 1, MeasurementsFound = 2, NoDeviceFound = 3 };

// The web-service client: connection settings and the logged-in user's credentials.
class WebServiceClient {
public:
    virtual ~WebServiceClient() = default;
    // A port outside 0..65535 means no proxy.
    virtual void setProxy(const QString& host, int port, const QString& user, const QString& password) = 0;
    virtual void setServerAddress(const QString& baseAddress) = 0;
    virtual void setCredentials(const QString& user, const QString& password) = 0;
    virtual QString getUserName() const = 0;
    virtual QString getServerAddress() const = 0;
};

// The one-recorder reading facade. A search completes through the search-complete closure, which
// runs on the user-interface thread after the call that started the search has returned.
class DeviceReader {
public:
    virtual ~DeviceReader() = default;
    virtual void setOnSearchComplete(Closure closure) = 0;
    virtual void findHavelmoorDevice() = 0;
    virtual void findNewHavelmoorDevice() = 0;
    // A SearchOutcome.
    virtual int searchOutcome() const = 0;
    // Connected second-generation recorders (0 for other types).
    virtual int getDeviceCount() const = 0;
    virtual QString getDeviceTypeName() const = 0;
    virtual QString getDeviceSerial() const = 0;
    virtual void reset() = 0;
};

// A device flow that runs on by itself and fires its finished closure when it ends (the
// single-user upload, the offline save).
class DeviceFlow {
public:
    virtual ~DeviceFlow() = default;
    virtual void setOnFinished(Closure closure) = 0;
    virtual void start() = 0;
};

// A window shown modally that needs nothing set and gives nothing back.
class ModalWindow {
public:
    virtual ~ModalWindow() = default;
    virtual void showModal() = 0;
};

class LoginDialog : public ModalWindow {
public:
    // True after the dialog closed on a complete login.
    virtual bool loggedIn() const = 0;
    virtual bool hasRole(const QString& role) const = 0;
};

// The generation of the selected recorder type: first (serial, hmoordrv) or second (USB,
// HW2Driver).
enum class RecorderGeneration { None, First, Second };

// The recorder selection.
class DeviceSelectionWindow : public ModalWindow {
public:
    virtual RecorderGeneration deviceGeneration() const = 0;
};

class OptionsWindow : public ModalWindow {
public:
    // True when the last show stored another service address.
    virtual bool endpointChanged() const = 0;
};

// The single-device upload for other people; fires its finished closure when the flow ends.
class UploadWindow {
public:
    virtual ~UploadWindow() = default;
    virtual void setOnProcessFinished(Closure closure) = 0;
    virtual void uploadFromDevice(RecorderGeneration deviceType) = 0;
};

class PreparationWindow : public ModalWindow {
public:
    virtual void setMultiMode(bool multiMode) = 0;
};

class FirmwareNotice : public ModalWindow {
public:
    virtual bool isUpgradeNeeded() const = 0;
};

// A configuration window that connects its recorder itself: true when exactly the recorder it
// configures is connected and readable.
class ConfigurationWindow : public ModalWindow {
public:
    virtual bool connectDevice() = 0;
};

class MultiConfigurationWindow : public ModalWindow {
public:
    virtual bool hasSeveralDevices() = 0;
};

class HvxImportWindow : public ModalWindow {
public:
    virtual void setFileName(const QString& path) = 0;
};

class SdfUploadWindow : public ModalWindow {
public:
    virtual void setFiles(const QStringList& paths) = 0;
    virtual void setUserId(std::int64_t userId) = 0;
};

class UserSelectionWindow : public ModalWindow {
public:
    // Clear the previous search and search afresh on show.
    virtual void setResetSearch(bool reset) = 0;
    virtual void setHideAddPerson(bool hide) = 0;
    // 1 when a user was chosen, 2 otherwise.
    virtual int result() const = 0;
    virtual std::int64_t selectedId() const = 0;
    // The server user id of the last search's user with that id, or nothing.
    virtual std::optional<std::int64_t> getUserById(std::int64_t id) const = 0;
};

// Everything the main window calls; every member is required.
struct Neighbours {
    WebServiceClient* webService = nullptr;
    DeviceReader* deviceReader = nullptr;
    DeviceFlow* singleUserUpload = nullptr;
    DeviceFlow* offlineSave = nullptr;
    LoginDialog* login = nullptr;
    DeviceSelectionWindow* selectDevice = nullptr;
    OptionsWindow* options = nullptr;
    ModalWindow* about = nullptr;
    ModalWindow* accountInfo = nullptr;
    UploadWindow* multiUser = nullptr;
    ModalWindow* multiDeviceLoad = nullptr;
    ModalWindow* multiLoadOffline = nullptr;
    PreparationWindow* prepareDevices = nullptr;
    ModalWindow* multiPrepareDevices = nullptr;
    FirmwareNotice* firmwareUpgrade = nullptr;
    ConfigurationWindow* newHartwatchConf = nullptr;
    MultiConfigurationWindow* multiNewHartwatchConf = nullptr;
    ConfigurationWindow* hartwatchConf = nullptr;
    HvxImportWindow* hvxReader = nullptr;
    SdfUploadWindow* sdfReader = nullptr;
    UserSelectionWindow* userSelection = nullptr;
};

} // namespace mainwindow

/*
 * Moves the option values between the store and a plain struct, and decides whether a set of
 * values may be stored. load() fills the struct, giving a default for each key; apply() runs
 * refusal() first and then writes everything between holdWrites() and storeHeldWrites(). Only
 * after a successful store does it switch the language and record a changed service address, which
 * stays recorded until resetEndpointChanged(). The store is held by reference and must outlive the
 * editor.
 */
#include "shell/windows/OptionsEditor.h"

#include "platform/core/ProgramFolders.h"
#include "platform/core/UrlCheck.h"
#include "shell/common/TCommon.h"

#include <QDir>
#include <cmath>

namespace {

// Both ends count as in range: 0 and 65535 pass, 65536 does not. A string of digits too long for
// 64 bits leaves converted false and is refused too.
bool isPortInRange(const QString& port) {
    if (!TCommon::isInteger(port))
        return false;
    bool converted = false;
    const qlonglong value = port.toLongLong(&converted);
    return converted && value >= 0 && value <= 65535;
}

// Rounds instead of truncating, because a time in days is rarely an exact binary fraction: ten
// seconds is 10/86400 days, and a product a hair under 10000 must still give 10000 to meet the
// minimum. The default of 5/1440 days gives 300000.
qint64 daysToMs(double days) {
    return std::llround(days * 86400000.0);
}

} // namespace

// The environment's functions are called without a test for being set, and an empty std::function
// throws when called, so the creator has to supply them.
OptionsEditor::OptionsEditor(OptionsAccess& options, Environment environment)
    : options_(options), environment_(std::move(environment)) {}

OptionValues OptionsEditor::load() {
    OptionValues values;
    values.languageIndex = options_.getInt(QStringLiteral("ApplicationLanguage"), 0);
    values.filesRootFolder = options_.getString(QStringLiteral("PersonalFileSystemRootDir"), QString());
    // An empty stored path counts as none stored. The fallback goes only into the returned values
    // here; it reaches the store when apply() saves them.
    if (values.filesRootFolder.isEmpty())
        values.filesRootFolder = environment_.defaultFilesRoot();
    // A folder that cannot be made shows up when the program writes into it.
    programfolders::createFolder(values.filesRootFolder);
    values.loadAndDeleteMeasurementsAutomatically =
        options_.getBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), false);
    values.autoSyncClock = options_.getBool(QStringLiteral("AutoSyncZizarUradClock"), true);
    values.exportRRFiles = options_.getBool(QStringLiteral("ExportRRFiles"), true);
    values.showMeasurementStartTimeWarning =
        options_.getBool(QStringLiteral("ShowMeasurementStartTimeWarning"), true);
    values.showTooShortMeasurementWarning =
        options_.getBool(QStringLiteral("ShowTooShortMeasurementWarning"), true);
    values.mergingIndex = options_.getInt(QStringLiteral("UseMergeTool"), 0);
    // The default is read from a fresh OptionValues, so the five minutes are written down in one
    // place only.
    values.mergeTimeLimit =
        options_.getFloat(QStringLiteral("MergeToolTimeLimit"), OptionValues{}.mergeTimeLimit);
    values.unitsIndex = options_.getInt(QStringLiteral("MeasurementUnits"), 0);
    values.askMultiUploadDeviceQuestion =
        options_.getBool(QStringLiteral("AskMultiUploadDeviceQuestion"), true);
    values.serviceAddress =
        options_.getString(QStringLiteral("NewServiceEndpointURL"), environment_.defaultServiceEndpoint());
    values.proxyAddress = options_.getString(QStringLiteral("ProxyAddress"), QString());
    values.proxyPort = options_.getString(QStringLiteral("ProxyPort"), QString());
    values.proxyUsername = options_.getString(QStringLiteral("ProxyUsername"), QString());
    values.proxyPassword = options_.getString(QStringLiteral("ProxyPassword"), QString());
    return values;
}

// The order decides which text the user sees when several values are wrong. The empty address is
// tested before its validity so that it gets a text of its own.
QString OptionsEditor::refusal(const OptionValues& values) const {
    if (daysToMs(values.mergeTimeLimit) < minimumMergeTimeLimitMs)
        return QStringLiteral("form_options_text21");
    if (values.serviceAddress.isEmpty())
        return QStringLiteral("form_options_text33");
    if (!urlcheck::isValidUrl(values.serviceAddress))
        return QStringLiteral("form_options_text38");
    // Proxy address and port go together: both filled or both empty passes, one alone is refused.
    // The proxy's user name and password are not checked.
    if (values.proxyAddress.isEmpty() != values.proxyPort.isEmpty())
        return QStringLiteral("form_options_text30");
    // A pasted port that is no number is refused like one out of range.
    if (!values.proxyPort.isEmpty() && !isPortInRange(values.proxyPort))
        return QStringLiteral("form_options_text31");
    return {};
}

QString OptionsEditor::apply(const OptionValues& values) {
    const QString refused = refusal(values);
    if (!refused.isEmpty())
        return refused;

    // One OK is one save: every key below or, when one cannot be written, none; the language and
    // the service address count as changed only once they are stored.
    options_.holdWrites();
    // Compared before the key is written, while the store still has the previous setting to
    // compare with.
    const bool languageChanged =
        values.languageIndex != options_.getInt(QStringLiteral("ApplicationLanguage"), 0);
    if (languageChanged)
        options_.setInt(QStringLiteral("ApplicationLanguage"), values.languageIndex);
    options_.setString(QStringLiteral("PersonalFileSystemRootDir"), values.filesRootFolder);
    options_.setInt(QStringLiteral("MeasurementUnits"), values.unitsIndex);
    options_.setBool(QStringLiteral("AskMultiUploadDeviceQuestion"), values.askMultiUploadDeviceQuestion);
    options_.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"),
                     values.loadAndDeleteMeasurementsAutomatically);
    options_.setBool(QStringLiteral("AutoSyncZizarUradClock"), values.autoSyncClock);
    options_.setBool(QStringLiteral("ExportRRFiles"), values.exportRRFiles);
    options_.setBool(QStringLiteral("ShowMeasurementStartTimeWarning"),
                     values.showMeasurementStartTimeWarning);
    options_.setBool(QStringLiteral("ShowTooShortMeasurementWarning"), values.showTooShortMeasurementWarning);
    options_.setInt(QStringLiteral("UseMergeTool"), values.mergingIndex);
    options_.setFloat(QStringLiteral("MergeToolTimeLimit"), values.mergeTimeLimit);
    // Also read before its write. The default is the one load() uses, so an address that was never
    // stored and is left as shown does not count as changed.
    const bool endpointChanged =
        options_.getString(QStringLiteral("NewServiceEndpointURL"), environment_.defaultServiceEndpoint()) !=
        values.serviceAddress;
    options_.setString(QStringLiteral("NewServiceEndpointURL"), values.serviceAddress);
    options_.setString(QStringLiteral("ProxyAddress"), values.proxyAddress);
    options_.setString(QStringLiteral("ProxyPort"), values.proxyPort);
    options_.setString(QStringLiteral("ProxyUsername"), values.proxyUsername);
    options_.setString(QStringLiteral("ProxyPassword"), values.proxyPassword);
    // Leaving here keeps the running language and endpointChanged_ in step with the store, which
    // kept none of the values.
    if (!options_.storeHeldWrites())
        return QString::fromLatin1(storeFailed);
    if (languageChanged)
        environment_.switchLanguage(values.languageIndex);
    // Kept once set, so a later apply in the same show does not hide an earlier change.
    endpointChanged_ = endpointChanged_ || endpointChanged;
    return {};
}

std::optional<qsizetype> OptionsEditor::maxProxyPasswordLength() {
    return options_.maxLength(QStringLiteral("ProxyPassword"));
}

// An empty or nonexistent path leaves the edit alone. The limit itself is allowed: 150 characters
// are accepted, 151 are too long.
OptionsEditor::FolderChoice OptionsEditor::judgeChosenFolder(const QString& folder) {
    if (folder.isEmpty() || !QDir(folder).exists())
        return FolderChoice::Unchanged;
    return folder.size() > maxFilesRootLength ? FolderChoice::TooLong : FolderChoice::Accepted;
}

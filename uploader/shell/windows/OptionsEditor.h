#pragma once

#include "shell/windows/OptionsAccess.h"

#include <QString>
#include <functional>
#include <optional>

// Everything the options dialog edits, as its controls hold it.
struct OptionValues {
    int languageIndex = 0; // 0 Finnish, 1 English, 2 Swedish
    QString filesRootFolder;
    int unitsIndex = 0; // 0 SI, 1 imperial
    bool askMultiUploadDeviceQuestion = true;
    bool loadAndDeleteMeasurementsAutomatically = false;
    bool autoSyncClock = true;
    bool exportRRFiles = true;
    bool showMeasurementStartTimeWarning = true;
    bool showTooShortMeasurementWarning = true;
    int mergingIndex = 0;                        // 0 ask, 1 merge, 2 nothing
    double mergeTimeLimit = 5.0 / (24.0 * 60.0); // days
    QString serviceAddress;
    QString proxyAddress;
    QString proxyPort;
    QString proxyUsername;
    QString proxyPassword;
};

// The options dialog's logic without its widgets: loading the options, the checks in their order,
// and the writes in their order.
class OptionsEditor {
public:
    struct Environment {
        // The files root used when none is stored.
        std::function<QString()> defaultFilesRoot;
        // The service's built-in address.
        std::function<QString()> defaultServiceEndpoint;
        // Makes the language of this list index current and relabels the windows.
        std::function<void(int languageIndex)> switchLanguage;
    };

    enum class FolderChoice { Unchanged, Accepted, TooLong };

    static constexpr int maxFilesRootLength = 150;
    static constexpr qint64 minimumMergeTimeLimitMs = 10000;
    static constexpr const char* storeFailed = "form_options_store_failed";

    OptionsEditor(OptionsAccess& options, Environment environment);

    // The stored options with their defaults; the files root folder is created when missing.
    OptionValues load();

    // The text identifier of the first check that refuses the values, or an empty text.
    QString refusal(const OptionValues& values) const;

    // Stores the values when every check passes and returns an empty text; otherwise returns the
    // refusing check's text identifier, or storeFailed when the store kept none of them, and
    // stores nothing.
    QString apply(const OptionValues& values);

    // The longest proxy password the store keeps; nullopt when it sets no limit of its own.
    std::optional<qsizetype> maxProxyPasswordLength();

    // Some apply since the last reset found the stored service address differing from the typed one.
    bool endpointChanged() const { return endpointChanged_; }
    void resetEndpointChanged() { endpointChanged_ = false; }

    // What a folder chosen by browsing does to the root folder edit.
    static FolderChoice judgeChosenFolder(const QString& folder);

private:
    OptionsAccess& options_;
    Environment environment_;
    bool endpointChanged_ = false;
};

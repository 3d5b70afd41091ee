#pragma once

#include "platform/core/DateTime.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class QComboBox;
class QWidget;
namespace vcl {
class StringGrid;
}

// The program-wide helper: the reference clock that follows the server's time after login, time
// conversions, the rules for keeping a measurement, folders, text checks and small text tools.
// The pure helpers are static; the clock and the files root belong to the one instance, common().
class TCommon {
public:
    using RrSeries = std::vector<std::uint16_t>;
    // The local wall clock; tests replace it.
    using LocalClock = std::function<TDateTime()>;
    // The option PersonalFileSystemRootDir as stored; empty when absent.
    using FilesRootOption = std::function<QString()>;

    static constexpr std::int64_t secondsPerDay = 86400;
    static constexpr std::int64_t msPerDay = 86400000;
    static constexpr std::int32_t minutesPerDay = 1440;
    static constexpr std::int64_t minimumMeasurementMs = 120000;
    static constexpr std::uint16_t rrGapFiller = 65535;

    TCommon();
    explicit TCommon(LocalClock localClock);
    TCommon(const TCommon&) = delete;
    TCommon& operator=(const TCommon&) = delete;

    // Reference clock. Both may be called from any thread.
    void setReferenceTime(TDateTime reference);
    TDateTime now() const;

    // Conversions between the program's time units.
    static TDateTime secondsToDateTime(std::int64_t seconds);
    static TDateTime msToDateTime(std::int64_t ms);
    static TDateTime minutesToDateTime(std::int32_t minutes);
    static std::int64_t dateTimeToMs(TDateTime value);
    static QString msToTimeText(std::int64_t ms);

    // Measurement rules. Times are compared to the whole millisecond.
    bool isValidStartTime(TDateTime start) const;
    static bool isLongEnough(TDateTime start, TDateTime end);
    static bool isLongEnoughMs(std::int64_t ms);
    static void appendRrGap(std::int64_t gapMs, RrSeries& rr);
    static int getAge(TDateTime birth, TDateTime reference);
    static int getTimeZoneBias();

    // Folders. No path ends in a separator.
    static QString getApplicationDir();
    static QString getDataDir();
    static QString getTempDir();
    QString getFilesRootDir() const;
    QString getUserBackupDir(const QString& displayName, std::int64_t personId) const;
    void setFilesRootOption(FilesRootOption option);

    // Text checks and utilities.
    static bool isDigit(QChar c);
    static bool isInteger(const QString& text);
    static int findDecimalSeparator(const QString& text);
    static QString replaceDecimalSeparator(const QString& text, QChar mark);
    static bool isDecimal(const QString& text);
    static QString toDecimalText(const QString& text);
    static bool isValidFileNameChar(QChar c);
    static bool isValidFileName(const QString& text);
    static bool isValidEmail(const QString& text);
    static QString shortenText(const QString& text, int maxLength);
    static QString randomString(int count);
    static void splitText(const QString& text, const QString& separators, QStringList& pieces);
    static bool containsChar(const QString& chars, QChar c);
    static QString getHostFromUrl(const QString& url);

    // Program name, version and service address.
    static QString getVersionInfo(const QString& key);
    static QString getApplicationName();
    static QString getDefaultServiceEndpoint();

    // Window helpers, user-interface thread only: defined with the window layer.
    static void clearGrid(vcl::StringGrid* grid);
    static void uncheckGridCheckBoxes(vcl::StringGrid* grid);
    static void clearComboBox(QComboBox* box);
    static bool fillTimeZoneComboBox(QComboBox* box);
    static void setControlsEnabled(QWidget* control, bool enabled);
    static void browseForFolder(QString& folder, QWidget* owner);

    // Archives: defined with the zip routines of the file import and export.
    static bool unzipFile(const QString& archivePath, const QString& destinationDir);
    static bool zipFile(const QString& filePath, const QString& archivePath);

private:
    LocalClock localClock_;
    mutable std::mutex clockMutex_;
    TDateTime localAtSet_;
    TDateTime reference_;
    mutable std::mutex optionMutex_;
    FilesRootOption filesRootOption_;
};

// The program's one instance.
TCommon& common();

/*
 * Gathers the helpers the shell shares: a correctable clock, time and RR arithmetic, the program's
 * folders, and text checks, many of which pass straight on to other modules. The clock keeps a
 * reference time and the local time at which it was set, and now() adds the local time elapsed
 * since. A person's backup folder is built from the files root and the display name, with a
 * numbered fallback when the name cannot be used or belongs to someone else. Two mutexes guard the
 * clock pair and the files root option separately; one shared instance is made on first use.
 */
#include "shell/common/TCommon.h"

#include "platform/core/ProgramFolders.h"
#include "platform/core/TimeZoneCatalog.h"
#include "platform/core/VersionInfo.h"
#include "shell/common/FileNames.h"
#include "shell/common/FolderOwner.h"
#include "shell/common/NumberText.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <boost/regex.hpp>
#include <cfloat>
#include <cmath>
#include <random>
#include <stdexcept>

namespace {

const QString applicationName = QStringLiteral("Havelmoor Zeredira");
const QString backupFolderName = QStringLiteral("Loaded RR files");
constexpr int userFolderNameLength = 32;

const boost::regex& emailPattern() {
    // Each domain label has 1 to 63 characters and neither starts nor ends with a hyphen; the last
    // part has 2 to 6 characters. Being static, the pattern is compiled once.
    static const boost::regex pattern(R"(^[\w\d\.%_\+\-]+@([\w\d]([\w\d\-]{0,61}[\w\d])?\.)+[\w]{2,6}$)");
    return pattern;
}

std::int64_t wholeMs(TDateTime value) {
    return value.toMilliseconds();
}

QString twoDigits(std::int64_t value) {
    return QString::number(value).rightJustified(2, u'0');
}

// Blanks and control characters at either end removed.
QString trimBlanksAndControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// "User" and the person's number. The single-recorder flow knows its account by name alone
// (number 0): there the digest of the name as given follows, so that two accounts never share a
// folder, not even names that differ only in blanks at either end.
QString fallbackUserFolder(const QString& name, std::int64_t personId) {
    QString folder = QStringLiteral("User ") + QString::number(personId);
    if (personId != 0)
        return folder;
    // FNV-1a over the name's UTF-8.
    std::uint64_t digest = 0xcbf29ce484222325;
    for (const char c : name.toUtf8()) {
        // Where char is signed, a UTF-8 byte above 127 would extend its sign into the upper bits
        // without this cast and give another digest, hence another folder.
        digest ^= static_cast<unsigned char>(c);
        digest *= 0x100000001b3;
    }
    return folder + u' ' + QStringLiteral("%1").arg(digest, 16, 16, QChar(u'0'));
}

// A display name that the file names refuse, or that has the fallback's own form ("User 5" of
// another person, in any case as Windows compares names), gives the person's fallback folder.
bool isUsableUserFolder(const QString& name) {
    // Mirrors what fallbackUserFolder builds, a number and optionally 16 hex digits; the two must
    // change together, or a display name could take another person's fallback folder.
    static const QRegularExpression fallbackForm(QStringLiteral("^user [0-9]+( [0-9a-f]{16})?$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    return filenames::faultOf(name) == filenames::NameFault::None && !fallbackForm.match(name).hasMatch();
}

} // namespace

TCommon::TCommon() : TCommon(&TDateTime::now) {}

// Using the clock's own reading as reference makes now() follow the local clock until another
// reference is set.
TCommon::TCommon(LocalClock localClock) : localClock_(std::move(localClock)) {
    setReferenceTime(localClock_());
}

void TCommon::setReferenceTime(TDateTime reference) {
    // The clock is read before locking, so the lock covers just the pair. Both values change under
    // it, so now() never combines an old reference with a new local time.
    const TDateTime localNow = localClock_();
    const std::lock_guard lock(clockMutex_);
    localAtSet_ = localNow;
    reference_ = reference;
}

TDateTime TCommon::now() const {
    const TDateTime localNow = localClock_();
    const std::lock_guard lock(clockMutex_);
    // A reference of 12:00 set when the local clock showed 11:58 makes a local 12:03 come out as
    // 12:05.
    return reference_ + (localNow - localAtSet_);
}

TDateTime TCommon::secondsToDateTime(std::int64_t seconds) {
    return TDateTime(double(seconds) / double(secondsPerDay));
}

TDateTime TCommon::msToDateTime(std::int64_t ms) {
    return TDateTime(double(ms) / double(msPerDay));
}

TDateTime TCommon::minutesToDateTime(std::int32_t minutes) {
    return TDateTime(double(minutes) / double(minutesPerDay));
}

std::int64_t TCommon::dateTimeToMs(TDateTime value) {
    // The limits lie inside the 64-bit range of about 9.22e18, so the casts below cannot overflow.
    const double exact = std::clamp(value.value() * double(msPerDay), -9.0e18, 9.0e18);
    if (std::isnan(exact))
        return 0;
    // Truncates toward zero, but a product that misses a whole millisecond only by rounding noise
    // (as 1000 ms turned into days and back does) is that millisecond.
    const double nearest = std::nearbyint(exact);
    // The tolerance grows with the value: for day 41000, about 3.54e12 ms, it is some 0.006 ms, so
    // real fractions are still cut off.
    if (std::fabs(exact - nearest) <= 8 * DBL_EPSILON * std::fabs(exact))
        return std::int64_t(nearest);
    return std::int64_t(std::trunc(exact));
}

QString TCommon::msToTimeText(std::int64_t ms) {
    const bool negative = ms < 0;
    // Negating as unsigned also works for the smallest 64-bit value, which has no positive
    // counterpart.
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(ms) : std::uint64_t(ms);
    // Hours are not wrapped into days, so 100 hours keep three digits. 3725999 ms gives 1 h, 2 min
    // and 5 s, "01:02:05", with the 999 ms dropped.
    const std::uint64_t h = magnitude / 3600000;
    const std::uint64_t m = magnitude / 60000 - 60 * h;
    const std::uint64_t s = magnitude / 1000 - 3600 * h - 60 * m;
    const QString text = QString::number(h).rightJustified(2, u'0') + u':' + twoDigits(std::int64_t(m)) +
                         u':' + twoDigits(std::int64_t(s));
    return negative ? u'-' + text : text;
}

bool TCommon::isValidStartTime(TDateTime start) const {
    static const std::int64_t earliest = wholeMs(TDateTime::encode(2008, 1, 1));
    const std::int64_t at = wholeMs(start);
    // Both bounds are exclusive. The upper one is a day ahead of the corrected clock, not of the
    // computer's own.
    return earliest < at && at < wholeMs(now() + TDateTime(1.0));
}

bool TCommon::isLongEnough(TDateTime start, TDateTime end) {
    return wholeMs(end) - wholeMs(start) >= minimumMeasurementMs;
}

bool TCommon::isLongEnoughMs(std::int64_t ms) {
    return ms >= minimumMeasurementMs;
}

void TCommon::appendRrGap(std::int64_t gapMs, RrSeries& rr) {
    if (gapMs <= 0)
        return;
    // The added entries sum to exactly gapMs. With a filler of 65535, a gap of 135535 ms becomes
    // two fillers and 4465; an exact multiple adds no zero entry.
    const auto fillers = std::uint64_t(gapMs / rrGapFiller);
    const auto rest = std::uint16_t(gapMs % rrGapFiller);
    rr.insert(rr.end(), fillers, rrGapFiller);
    if (rest > 0)
        rr.push_back(rest);
}

int TCommon::getAge(TDateTime birth, TDateTime reference) {
    const DateTimeFields b = birth.decode();
    const DateTimeFields r = reference.decode();
    int age = r.year - b.year;
    // One year less before the birthday: born on 15 June 2000, a person is 19 on 14 June 2020 and
    // 20 a day later.
    if (r.month < b.month || (r.month == b.month && r.day < b.day))
        --age;
    return age;
}

int TCommon::getTimeZoneBias() {
    return -timezonecatalog::standardBias(QTimeZone::systemTimeZone());
}

QString TCommon::getApplicationDir() {
    return programfolders::programDir();
}

QString TCommon::getDataDir() {
    return programfolders::dataDir();
}

QString TCommon::getTempDir() {
    const QString temp = programfolders::runTempDir();
    return temp.isEmpty() ? getApplicationDir() : temp;
}

QString TCommon::getFilesRootDir() const {
    FilesRootOption option;
    {
        // The option is copied under the lock and called after its release, so it may itself call
        // setFilesRootOption without a deadlock.
        const std::lock_guard lock(optionMutex_);
        option = filesRootOption_;
    }
    const QString configured = option ? option() : QString();
    const QString root = programfolders::withoutTrailingSeparator(
        configured.isEmpty() ? programfolders::defaultFilesRoot() : configured);
    // A folder that cannot be made shows up in the caller's later file operation.
    programfolders::createFolder(root);
    return root;
}

QString TCommon::getUserBackupDir(const QString& displayName, std::int64_t personId) const {
    const QString people = getFilesRootDir() + u'/' + applicationName;
    // Trimmed before it is cut, so that outer blanks don't use up the 32 characters.
    QString userFolder = shortenText(trimBlanksAndControls(displayName), userFolderNameLength);
    // Names that trim or cut to the same folder belong to different people: the folder is its
    // owner's, and a folder that cannot be made is no one's.
    if (!isUsableUserFolder(userFolder) ||
        !folderowner::claim(people + u'/' + userFolder, displayName, personId))
        userFolder = fallbackUserFolder(displayName, personId);
    const QString folder = people + u'/' + userFolder + u'/' + backupFolderName;
    programfolders::createFolder(folder);
    return folder;
}

void TCommon::setFilesRootOption(FilesRootOption option) {
    const std::lock_guard lock(optionMutex_);
    filesRootOption_ = std::move(option);
}

bool TCommon::isDigit(QChar c) {
    return numbertext::isDigit(c);
}

bool TCommon::isInteger(const QString& text) {
    return numbertext::isInteger(text);
}

int TCommon::findDecimalSeparator(const QString& text) {
    return numbertext::findDecimalSeparator(text);
}

QString TCommon::replaceDecimalSeparator(const QString& text, QChar mark) {
    return numbertext::replaceDecimalSeparator(text, mark);
}

bool TCommon::isDecimal(const QString& text) {
    return numbertext::isDecimal(text);
}

QString TCommon::toDecimalText(const QString& text) {
    return numbertext::toDecimalText(text);
}

bool TCommon::isValidFileNameChar(QChar c) {
    return !filenames::isForbiddenCharacter(c);
}

bool TCommon::isValidFileName(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return isValidFileNameChar(c); });
}

bool TCommon::isValidEmail(const QString& text) {
    // Past this check the text is pure ASCII, so the Latin-1 conversion below loses nothing.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 128; }))
        return false;
    const std::string ascii = text.toLatin1().toStdString();
    try {
        return boost::regex_match(ascii, emailPattern());
    } catch (const std::runtime_error&) {
        // Matching gave up on a pathological text: not an address.
        return false;
    }
}

QString TCommon::shortenText(const QString& text, int maxLength) {
    // Below 6 the halves would leave no head character, and text[headLength - 1] would read before
    // the start. For 32 the result is 14 characters, three dots and the last 15; a surrogate pair
    // at a cut makes it shorter, never longer.
    if (text.size() <= maxLength || maxLength < 6)
        return text;
    const qsizetype keep = maxLength / 2 - 2;
    qsizetype headLength = keep;
    qsizetype tailStart = text.size() - (keep + 1);
    // Never cut a character that takes two UTF-16 units in half.
    if (text[headLength - 1].isHighSurrogate())
        --headLength;
    if (text[tailStart].isLowSurrogate())
        ++tailStart;
    return text.left(headLength) + QStringLiteral("...") + text.mid(tailStart);
}

QString TCommon::randomString(int count) {
    // One generator per thread, seeded on the thread's first call, so concurrent callers need no
    // lock.
    thread_local std::mt19937 generator{std::random_device{}()};
    QString text;
    if (count < 1)
        return text;
    std::uniform_int_distribution<int> letter(0, 25);
    text.reserve(count);
    for (int i = 0; i < count; ++i)
        text += QChar(u'a' + letter(generator));
    return text;
}

void TCommon::splitText(const QString& text, const QString& separators, QStringList& pieces) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!containsChar(separators, text[i]))
            continue;
        // A separator at the very start gives no piece, but adjacent ones give an empty piece:
        // ",a,,b," split at commas appends "a", "" and "b". What pieces already holds is kept.
        if (i > 0)
            pieces.append(text.mid(start, i - start));
        start = i + 1;
    }
    if (start < text.size())
        pieces.append(text.mid(start));
}

bool TCommon::containsChar(const QString& chars, QChar c) {
    return chars.contains(c);
}

QString TCommon::getHostFromUrl(const QString& url) {
    const qsizetype marker = url.indexOf(QLatin1String("//"));
    // Without "//" the host is taken to start after one leading character, so "/host/x" gives
    // "host". A slash must follow the host, else the result is empty; a port stays part of it.
    const qsizetype hostStart = marker >= 0 ? marker + 2 : 1;
    const qsizetype hostEnd = url.indexOf(u'/', hostStart);
    if (hostStart > url.size() || hostEnd < 0)
        return {};
    return url.mid(hostStart, hostEnd - hostStart);
}

QString TCommon::getVersionInfo(const QString& key) {
    return versioninfo::value(key);
}

QString TCommon::getApplicationName() {
    return applicationName;
}

QString TCommon::getDefaultServiceEndpoint() {
    return QStringLiteral("https://service.havelmoor.example/Tollmere");
}

TCommon& common() {
    // Constructed on the first call, which the language makes safe among threads; its reference
    // time is taken then.
    static TCommon instance;
    return instance;
}

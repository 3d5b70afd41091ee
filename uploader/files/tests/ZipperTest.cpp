/*
 * Checks extraction and zipping of single files against real archives in temporary folders. Unzip
 * tests build an archive with writeZip(), at times damage its bytes, extract it and compare both
 * the refusal and the files left in the target. Entries are handled in archive order, so files
 * before a refused entry stay while the refused one leaves nothing. Further tests cover the stop
 * check, the refusal texts and the way back from zipSingleFile() or TCommon::zipFile() through
 * extraction. Several loops recreate the target folder so that one case's files can't satisfy the
 * next.
 */
#include "files/Zipper.h"

#include "files/ArchiveInput.h"
#include "files/ZipEntryFacts.h"
#include "platform/os/FolderFiles.h"
#include "shell/common/TCommon.h"
#include "testsupport/SkipOnWindows.h"
#include "testsupport/WaitingPipe.h"
#include "testsupport/ZipFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <set>
#include <zlib.h>

using testsupport::listTree;
using testsupport::readFile;
using testsupport::writeFile;
using testsupport::writeZip;
using testsupport::ZipEntryPlan;

namespace {

std::string native(const QString& path) {
    return path.toStdString();
}

// The mode a Unix zip tool records for a symbolic link (S_IFLNK, rwx for all).
constexpr std::uint32_t unixSymbolicLink = 0120777;

// Repeatable bytes without a short cycle: i * 7919 alone would repeat every 256 bytes, and i / 251
// shifts the values by one more every 251 bytes. The first bytes are 0, 239 and 222; byte 251 is
// 85 + 1 = 86.
QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7919 + i / 251) & 0xff);
    return bytes;
}

// Sets just the name and data; dates, flags and method keep the plan's defaults unless a test
// changes them afterwards.
ZipEntryPlan entry(const std::string& name, const QByteArray& data = "x") {
    ZipEntryPlan plan;
    plan.name = name;
    plan.data = data;
    return plan;
}

// An archive and a target folder inside a private folder, so anything written beside the target
// shows up in the private folder's listing.
class Unzip : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a valid private folder the paths below would point elsewhere, so the test stops
        // here.
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkdir("target"));
    }
    QString archive() const { return dir_.path() + "/archive.zip"; }
    QString target() const { return dir_.path() + "/target"; }
    QString at(const QString& relative) const { return target() + "/" + relative; }
    // Passes on the refusal alone; tests that also check the entry's name call extractArchive()
    // themselves.
    ArchiveRefusal unzip(const UnzipLimits& limits = {}) const {
        return extractArchive(native(archive()), native(target()), limits).refusal;
    }
    // Lists the private folder, with the target inside it, so a file that escaped by one level
    // appears here.
    std::vector<std::string> outside() const { return listTree(dir_.path()); }

    QTemporaryDir dir_;
};

// The names cover folders implied by a path, a folder entry of its own, a backslash used as
// separator, and "." and empty parts, which are dropped: "./f//g.txt" becomes f/g.txt.
TEST_F(Unzip, NestedEntriesGetTheirFoldersAndTimes) {
    ZipEntryPlan nested = entry("a/b/data.xml", "<Hvx/>");
    ZipEntryPlan folder = entry("c/", "");
    ZipEntryPlan inFolder = entry("c/x.txt", "x");
    ZipEntryPlan backslashed = entry("d\\e.txt", "e");
    ZipEntryPlan dotted = entry("./f//g.txt", "g");
    ASSERT_TRUE(writeZip(archive(), {nested, folder, inFolder, backslashed, dotted}));

    ASSERT_EQ(unzip(), ArchiveRefusal::None);
    EXPECT_EQ(listTree(target()), (std::vector<std::string>{"a/", "a/b/", "a/b/data.xml", "c/", "c/x.txt",
                                                            "d/", "d/e.txt", "f/", "f/g.txt"}));
    EXPECT_EQ(readFile(at("a/b/data.xml")), "<Hvx/>");
    // Zip's basic timestamps count seconds in steps of two, so an even second can be compared
    // exactly.
    EXPECT_EQ(QFileInfo(at("a/b/data.xml")).lastModified(), QDateTime(QDate(2015, 9, 11), QTime(7, 5, 30)));
}

TEST_F(Unzip, EmptyArchiveSucceedsAndMissingTargetFails) {
    ASSERT_TRUE(writeZip(archive(), {}));
    EXPECT_EQ(unzip(), ArchiveRefusal::None);

    ASSERT_TRUE(writeZip(archive(), "x.txt", "x"));
    // The archive itself is good here, so the refusal can come from the folder alone, and the
    // folder must not be created to get past it.
    EXPECT_EQ(extractArchive(native(archive()), native(dir_.path() + "/missing")).refusal,
              ArchiveRefusal::TargetFolderMissing);
    EXPECT_FALSE(QFileInfo::exists(dir_.path() + "/missing"));
}

TEST_F(Unzip, DamagedArchivesFail) {
    ASSERT_TRUE(writeFile(archive(), "this is plain text, not an archive"));
    EXPECT_EQ(unzip(), ArchiveRefusal::NotAZip);

    ASSERT_TRUE(writeZip(archive(), {entry("one.txt", pattern(5000)), entry("two.txt", pattern(5000))}));
    QByteArray bytes = readFile(archive());
    // The record that ends a zip takes 22 bytes without a comment, so cutting 30 removes it and
    // part of the directory before it. Both entries' data are still whole, yet nothing may be
    // extracted.
    ASSERT_TRUE(writeFile(archive(), bytes.left(bytes.size() - 30)));
    EXPECT_EQ(unzip(), ArchiveRefusal::NotAZip);
    EXPECT_TRUE(listTree(target()).empty());

    EXPECT_EQ(extractArchive(native(dir_.path() + "/none.zip"), native(target())).refusal,
              ArchiveRefusal::NotAZip);
}

TEST_F(Unzip, CrcMismatchFailsRemovesTheFileAndStops) {
    ZipEntryPlan bad = entry("bad.txt", "BAD-ENTRY-PAYLOAD");
    // Stored data keeps the payload readable in the archive, so flipByteAt() can find it, and the
    // flipped byte changes the checksum without breaking a compressed stream.
    bad.deflate = false;
    ASSERT_TRUE(writeZip(archive(), {entry("first.txt"), bad, entry("later.txt")}));
    ASSERT_TRUE(testsupport::flipByteAt(archive(), "PAYLOAD"));

    EXPECT_EQ(unzip(), ArchiveRefusal::BadCrc);
    // The entry before the bad one stays, the bad one is removed, and later.txt is never reached.
    EXPECT_EQ(listTree(target()), std::vector<std::string>{"first.txt"});
}

TEST_F(Unzip, EncryptedEntryFails) {
    ZipEntryPlan locked = entry("locked.txt", "secret");
    // Bit 0 of an entry's flags marks it as encrypted.
    locked.flagBase = 1;
    ASSERT_TRUE(writeZip(archive(), {locked}));
    EXPECT_EQ(unzip(), ArchiveRefusal::EncryptedEntry);
    EXPECT_TRUE(listTree(target()).empty());
}

TEST_F(Unzip, NamesLeadingOutOfTheFolderOrChangedByWindowsRefuseTheArchive) {
    // A ".." part is refused even where the path would end inside the target, as in "a/..". Drive
    // letters, leading slashes and backslashes count as ways out too, and so do names over 255
    // bytes.
    const std::string names[] = {
        "../escape.txt", "/abs.txt", "a/../../b.txt", "C:\\evil.txt", "c:evil.txt", "..\\win.txt",
        "\\root.txt", "a/..", "..", "a/b/../../../c", std::string(300, 'n'), std::string(256, 'n'),
        // Parts Windows would change or take for a device or a stream: never another file's place.
        "data.xml.", "a./data.xml", "data.xml ", "CON", "sub/nul.txt", "com1.xml", "a:b", "data.xml:stream",
        "a*b", "q?.txt", "sub\x01/x"};
    for (const std::string& name : names) {
        // Shortened because two of the names are hundreds of characters long.
        SCOPED_TRACE(name.substr(0, 40));
        ASSERT_TRUE(writeZip(archive(), {entry("data.xml", "<Hvx/>"), entry(name, "evil")}));
        EXPECT_EQ(unzip(), ArchiveRefusal::UnsafeEntryName);
        // The good entry comes first and is written before the bad name is met, so data.xml is
        // expected; its unchanged place in the listing shows that names such as "data.xml." made
        // no second file.
        EXPECT_EQ(outside(), (std::vector<std::string>{"archive.zip", "target/", "target/data.xml"}));
        QFile::remove(at("data.xml"));
    }

    // The longest name allowed, one byte shorter than the shortest overlong name refused above.
    ASSERT_TRUE(writeZip(archive(), {entry(std::string(255, 'n'), "long but allowed")}));
    EXPECT_EQ(unzip(), ArchiveRefusal::None);
}

TEST_F(Unzip, LinksInTheArchiveAreNeverMade) {
    ZipEntryPlan link = entry("link", "/etc");
    // The high byte 3 says the entry was made on Unix, which gives the upper 16 bits of the
    // external attributes the meaning of a file mode. Without both fields the entry would not pass
    // for a link.
    link.versionMadeBy = 3 << 8;
    link.externalAttributes = unixSymbolicLink << 16;
    ASSERT_TRUE(writeZip(archive(), {link, entry("link/passwd", "root::0:0::/:/bin/sh")}));
    EXPECT_EQ(unzip(), ArchiveRefusal::WriteFailed);
    // The link's entry becomes a plain file holding the text "/etc". The second entry then needs a
    // folder where that file stands, so its write fails.
    EXPECT_EQ(listTree(target()), std::vector<std::string>{"link"});
    EXPECT_EQ(readFile(at("link")), "/etc");
}

// A link already in the target folder is not written through, neither as a file nor a folder.
TEST_F(Unzip, LinksInTheTargetFolderAreNeverFollowed) {
    SKIP_ON_WINDOWS("symbolic links need a privilege Windows users lack, and Wine makes none");
    ASSERT_TRUE(writeFile(dir_.path() + "/victim.txt", "keep"));
    ASSERT_TRUE(QFile::link(dir_.path() + "/victim.txt", at("file-link")));
    // This link leads to the private folder, so writing folder-link/victim.txt through it would
    // reach the same victim file.
    ASSERT_TRUE(QFile::link(dir_.path(), at("folder-link")));
    ASSERT_TRUE(writeZip(archive(), {entry("file-link", "overwritten")}));
    EXPECT_EQ(unzip(), ArchiveRefusal::WriteFailed);
    ASSERT_TRUE(writeZip(archive(), {entry("folder-link/victim.txt", "overwritten")}));
    EXPECT_EQ(unzip(), ArchiveRefusal::WriteFailed);
    EXPECT_EQ(readFile(dir_.path() + "/victim.txt"), "keep");
}

// Names are UTF-8 in the archive (flagged so) and reach the system as they are on both systems,
// never as a look-alike: a fullwidth solidus taken for '/' would make folders or lead out of the
// target, a letter outside a code page would land in another file's name.
TEST_F(Unzip, NamesAreWrittenAsTheArchiveHasThem) {
    const std::string solidus = "\xEF\xBC\x8F"; // U+FF0F
    // If the solidus were taken for '/', the first name would make a folder "a" and the second
    // would land beside the target. The other names hold Latin and Cyrillic letters that no single
    // legacy code page is sure to have.
    for (const std::string& name :
         {"a" + solidus + "b.txt", ".." + solidus + "escape.txt", std::string("n\xC3\xA4yte.csv"),
          std::string("\xC4\x8Coarvi.txt"),
          std::string("\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9.txt")}) {
        SCOPED_TRACE(name);
        QDir(target()).removeRecursively();
        ASSERT_TRUE(QDir(dir_.path()).mkdir("target"));
        ZipEntryPlan plan = entry(name, "text");
        plan.flagBase = zipentry::utf8NameFlag;
        ASSERT_TRUE(writeZip(archive(), {plan}));
        EXPECT_EQ(unzip(), ArchiveRefusal::None);
        // The bytes listed must equal the bytes put in the archive, so a replaced or dropped
        // letter fails too.
        EXPECT_EQ(listTree(target()), std::vector<std::string>{name});
        EXPECT_FALSE(QFileInfo::exists(dir_.path() + "/escape.txt"));
    }
}

TEST_F(Unzip, SizeLimitsStopBombs) {
    const QByteArray zeros(50 * 1024 * 1024, '\0');
    ASSERT_TRUE(writeZip(archive(), "data.xml", zeros));
    // Makes sure the archive is small, so that its own size can't be what gets it refused.
    ASSERT_LT(QFileInfo(archive()).size(), 1024 * 1024);

    UnzipLimits limits;
    limits.maxTotalBytes = 10 * 1024 * 1024;
    // So many zeros would also break the ratio limit, yet the cap on the total is the reason
    // expected.
    EXPECT_EQ(unzip(limits), ArchiveRefusal::TooLarge);
    EXPECT_TRUE(listTree(target()).empty());

    // The cap counts all entries together.
    const QByteArray six = pattern(6 * 1024 * 1024);
    // The first 6 MiB fit under the 10 MiB cap; the second entry would bring the total to 12 MiB,
    // so it is refused and removed while the first stays.
    ASSERT_TRUE(writeZip(archive(), {entry("one", six), entry("two", six)}));
    EXPECT_EQ(unzip(limits), ArchiveRefusal::TooLarge);
    EXPECT_EQ(listTree(target()), std::vector<std::string>{"one"});

    // The byte cap stays in force, but three entries of one byte can't reach it, so the count of
    // entries decides.
    limits.maxEntries = 2;
    ASSERT_TRUE(writeZip(archive(), {entry("1"), entry("2"), entry("3")}));
    EXPECT_EQ(unzip(limits), ArchiveRefusal::TooManyEntries);
}

// Entries of 1 MiB each pass the per-entry ratio; together they may expand only so far beyond
// the archive's own size.
TEST_F(Unzip, ManySmallEntriesAreBoundByTheArchivesSize) {
    std::vector<ZipEntryPlan> entries;
    for (int i = 0; i < 150; ++i)
        entries.push_back(entry("part-" + std::to_string(i), QByteArray(1024 * 1024, '\0')));
    ASSERT_TRUE(writeZip(archive(), entries));
    const qint64 archiveBytes = QFileInfo(archive()).size();
    // Less than 300 KiB standing for 150 MiB is an expansion of more than 512 times.
    ASSERT_LT(archiveBytes, 300 * 1024);

    EXPECT_EQ(unzip(), ArchiveRefusal::ArchiveCompressionRatio);
    qint64 written = 0;
    for (const QFileInfo& file : QDir(target()).entryInfoList(QDir::Files))
        written += file.size();
    const UnzipLimits limits;
    // The budget is a fixed allowance plus a multiple of the archive's size. What was written
    // before the stop must stay within it.
    EXPECT_LE(written,
              qint64(limits.ratioAllowanceBytes + limits.maxArchiveRatio * std::uint64_t(archiveBytes)));
    // An extraction that wrote nothing would meet the bound too, so some entries must have come
    // through first.
    EXPECT_GT(written, 0);
}

TEST_F(Unzip, OnlyTheWantedEntryIsWritten) {
    // The order matters: sub/data.xml comes first but must not match, as the whole name is
    // compared, and DATA.XML precedes data.xml, so the case rule picks between them. Extracted,
    // big.bin would be refused for its ratio, so the case with no match also shows that
    // passed-over entries aren't held to that limit.
    ASSERT_TRUE(writeZip(archive(), {entry("sub/data.xml", "in a folder"), entry("other.txt", "other"),
                                     entry("DATA.XML", "capitals"), entry("data.xml", "exact"),
                                     entry("big.bin", QByteArray(4 * 1024 * 1024, '\0'))}));
    struct Case {
        const char* what;
        WantedEntry wanted;
        std::vector<std::string> tree;
        QByteArray content;
    } cases[] = {
        {"any case: the first match", {"data.xml", true}, {"DATA.XML"}, "capitals"},
        {"exact name", {"data.xml", false}, {"data.xml"}, "exact"},
        {"no such entry", {"m.csv", false}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target()).removeRecursively();
        ASSERT_TRUE(QDir(dir_.path()).mkdir("target"));
        const UnzipResult result = extractWantedEntry(native(archive()), native(target()), c.wanted);
        EXPECT_EQ(result.refusal, ArchiveRefusal::None);
        EXPECT_EQ(listTree(target()), c.tree);
        // front() on an empty list is undefined, so the case without a match has no file to read.
        if (!c.tree.empty()) {
            EXPECT_EQ(readFile(at(QString::fromStdString(c.tree.front()))), c.content);
        }
    }
    // Entries passed over are still checked.
    ASSERT_TRUE(writeZip(archive(), {entry("../escape.txt"), entry("data.xml")}));
    EXPECT_EQ(extractWantedEntry(native(archive()), native(target()), {"data.xml", false}).refusal,
              ArchiveRefusal::UnsafeEntryName);
}

TEST_F(Unzip, EntriesThatYieldMoreThanTheyDeclareFail) {
    ZipEntryPlan plan = entry("data.xml", QByteArray(4000, 'a'));
    // Stored data keeps the content plain, so the first record signature found is the directory's,
    // not a chance match in compressed bytes.
    plan.deflate = false;
    ASSERT_TRUE(writeZip(archive(), {plan}));
    // Lower the sizes the central directory declares (its record follows the entry's data).
    QByteArray bytes = readFile(archive());
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    // indexOf() gives -1 when nothing is found, and editing from there would change the wrong
    // bytes.
    ASSERT_GT(central, 0);
    // Offset 20 of the record holds the compressed size and offset 24 the uncompressed one, both
    // little-endian. Writing 0x10 and 0 turns 4000 into 16; the upper two bytes are already zero,
    // since 4000 fits in 16 bits.
    bytes[central + 20] = char(0x10);
    bytes[central + 21] = char(0);
    bytes[central + 24] = char(0x10);
    bytes[central + 25] = char(0);
    ASSERT_TRUE(writeFile(archive(), bytes));
    EXPECT_EQ(unzip(), ArchiveRefusal::DamagedEntry);
    EXPECT_TRUE(listTree(target()).empty());
}

// Text like a data.xml: beats and accelerometer triples that vary as measured ones do.
QByteArray measurementLikeText(qsizetype size) {
    QByteArray text;
    // A small generator with unsigned arithmetic, where wrapping is well defined. The result is
    // taken from the upper 16 bits because the lowest bits of such a generator repeat quickly.
    std::uint32_t state = 12345;
    auto next = [&](int range) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % std::uint32_t(range));
    };
    // Whole blocks are added until the size is reached, so the text can be somewhat longer than
    // asked. Beats lie between 650 and 949, and the triples within -30 to 30, -20 to 20 and 990 to
    // 1010.
    while (text.size() < size) {
        text += "<RR>" + QByteArray::number(650 + next(300)) + "</RR>\n<Acceleration>";
        for (int i = 0; i < 40; ++i)
            text += QByteArray::number(next(61) - 30) + "," + QByteArray::number(next(41) - 20) + "," +
                    QByteArray::number(990 + next(21)) + ";\n";
        text += "</Acceleration>\n";
    }
    return text;
}

// The limit must separate padding from real measurements, so the same 4 MiB size is tried with
// both. The 1 MiB case shows that the ratio alone doesn't refuse a small entry.
TEST_F(Unzip, EntriesExpandingFarBeyondMeasurementDataAreRefused) {
    struct Case {
        const char* what;
        QByteArray data;
        ArchiveRefusal refusal;
    } cases[] = {
        {"4 MiB of zeros", QByteArray(4 * 1024 * 1024, '\0'), ArchiveRefusal::CompressionRatio},
        {"4 MiB of one character", QByteArray(4 * 1024 * 1024, 'a'), ArchiveRefusal::CompressionRatio},
        {"1 MiB of zeros is allowed whatever its ratio", QByteArray(1024 * 1024, '\0'), ArchiveRefusal::None},
        {"4 MiB of measurement data", measurementLikeText(4 * 1024 * 1024), ArchiveRefusal::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target()).removeRecursively();
        ASSERT_TRUE(QDir(dir_.path()).mkdir("target"));
        ASSERT_TRUE(writeZip(archive(), "data.xml", c.data));
        const UnzipResult result = extractArchive(native(archive()), native(target()));
        EXPECT_EQ(result.refusal, c.refusal);
        // A refused entry must leave the target empty, and an accepted one must leave a file.
        EXPECT_EQ(listTree(target()).empty(), c.refusal != ArchiveRefusal::None);
        if (c.refusal != ArchiveRefusal::None) {
            EXPECT_EQ(result.entryName, "data.xml");
        }
    }
}

// The stop check is asked as entries are passed over on the way to the wanted one, as it is while
// one is written: a stop asked at its hundredth question ends the walk there.
TEST_F(Unzip, StopIsAskedWhileEntriesArePassedOver) {
    std::vector<ZipEntryPlan> entries;
    // Far more entries than questions allowed, with the wanted one last, so the walk can't finish
    // before the stop.
    for (int i = 0; i < 3000; ++i)
        entries.push_back(entry("other-" + std::to_string(i) + ".txt"));
    entries.push_back(entry("data.xml", "<Hvx/>"));
    ASSERT_TRUE(writeZip(archive(), entries));
    const WantedEntry wanted{"data.xml", false};
    for (const bool onlyWanted : {true, false}) {
        SCOPED_TRACE(onlyWanted ? "the wanted entry" : "every entry");
        QDir(target()).removeRecursively();
        ASSERT_TRUE(QDir(dir_.path()).mkdir("target"));
        int asked = 0;
        // True for the hundredth question alone: code that ignored that answer would go on and
        // raise the count past 100.
        const StopCheck stop = [&asked] { return ++asked == 100; };
        const UnzipResult result =
            onlyWanted ? extractWantedEntry(native(archive()), native(target()), wanted, {}, stop)
                       : extractArchive(native(archive()), native(target()), {}, stop);
        EXPECT_EQ(result.refusal, ArchiveRefusal::Stopped);
        EXPECT_EQ(asked, 100);
        EXPECT_FALSE(QFileInfo::exists(at("data.xml")));
        // With a question for at least each entry, fewer than 100 files can have been written by
        // then.
        EXPECT_LT(listTree(target()).size(), 100u);
    }
}

// Megabytes of empty blocks inflate to nothing, so one read of minizip's would run through all of
// them: the stop is asked before each read of the archive, at most one buffer (16 KiB) apart.
TEST_F(Unzip, StopIsAskedAsTheArchiveIsRead) {
    constexpr std::uint64_t emptyBlocks = 1'600'000; // 8 MB of compressed input
    constexpr std::uint64_t readBuffer = 16384;
    ASSERT_TRUE(testsupport::writePaddedZip(archive(), "data.xml", emptyBlocks, "<Hvx/>"));
    const WantedEntry wanted{"data.xml", false};

    int asked = 0;
    const UnzipResult whole =
        extractWantedEntry(native(archive()), native(target()), wanted, {}, [&asked] { return ++asked < 0; });
    ASSERT_EQ(whole.refusal, ArchiveRefusal::None);
    EXPECT_EQ(readFile(at("data.xml")), "<Hvx/>");
    // An empty stored block takes 5 bytes, so the padding is 8,000,000 bytes, and one question for
    // each 16384 bytes makes at least 488.
    EXPECT_GE(std::uint64_t(asked), emptyBlocks * 5 / readBuffer);

    // Asked for the stop at a question well inside the padding: the extraction ends at that question.
    ASSERT_TRUE(QFile::remove(at("data.xml")));
    // Half of at least 488 questions falls well within the padding, away from opening the archive
    // and from the real text at its end.
    const int stopAt = asked / 2;
    asked = 0;
    const UnzipResult stopped = extractWantedEntry(native(archive()), native(target()), wanted, {},
                                                   [&] { return ++asked >= stopAt; });
    EXPECT_EQ(stopped.refusal, ArchiveRefusal::Stopped);
    // The check stays true from then on, so an equal count shows that no further question followed
    // the first yes.
    EXPECT_EQ(asked, stopAt);
    EXPECT_EQ(listTree(target()), std::vector<std::string>{});
}

// Inside one read of minizip's: the read asked after the stop fails, and no more than one buffer of
// the archive is read from the stop on.
TEST_F(Unzip, ReadOfTheArchiveFailsOnceTheStopIsAsked) {
    ASSERT_TRUE(testsupport::writePaddedZip(archive(), "data.xml", 1'600'000, "<Hvx/>"));
    bool stopRequested = false;
    // The check holds a reference to the flag, so the test can open the archive undisturbed and
    // raise the stop later, between two calls.
    ArchiveInput input(native(archive()), [&stopRequested] { return stopRequested; });
    unzFile opened = input.openArchive();
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(unzGoToFirstFile(opened), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile(opened), UNZ_OK);
    std::array<char, 64> text{};
    stopRequested = true;
    const std::uint64_t before = input.bytesRead();
    // minizip returns a negative value for an error and 0 for the end of an entry, so the stopped
    // read must not look like an ordinary end.
    EXPECT_LT(unzReadCurrentFile(opened, text.data(), unsigned(text.size())), 0);
    EXPECT_LE(input.bytesRead() - before, 16384u);
    EXPECT_TRUE(input.stopSeen());
    // The entry is closed before the archive, and both before input goes out of scope, as minizip
    // reads through it.
    unzCloseCurrentFile(opened);
    unzClose(opened);
}

// A pipe or a folder picked as an archive is refused at once; opening a FIFO for reading would
// wait for a writer that never comes.
TEST_F(Unzip, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    const testsupport::WaitingPipe pipe(dir_.path());
    ASSERT_FALSE(pipe.path().isEmpty());
    // Both ways of extracting are tried on each path, and so is ArchiveInput alone, which must
    // report that it isn't open.
    for (const QString& path : {pipe.path(), target()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(extractWantedEntry(native(path), native(target()), {"data.xml", false}).refusal,
                  ArchiveRefusal::NotAZip);
        EXPECT_EQ(extractArchive(native(path), native(target())).refusal, ArchiveRefusal::NotAZip);
        EXPECT_FALSE(ArchiveInput(native(path), {}).isOpen());
    }
}

// A damaged stream may stop short where its compressed data runs out, break off with an error or
// yield other text: an entry is accepted only whole, its declared size reached and its checksum
// equal, and nothing of a damaged one is kept. Damage of the compressed data at distances from its
// end, and data whole but declared longer.
TEST_F(Unzip, DamagedEntriesAreRefusedAndNothingOfThemIsKept) {
    const QByteArray text = measurementLikeText(8 * 1024 * 1024);
    // Which of these a damaged stream meets depends on where the bytes fall, so any of the three
    // is accepted.
    const ArchiveRefusal damage[] = {ArchiveRefusal::ShorterThanDeclared, ArchiveRefusal::BadCrc,
                                     ArchiveRefusal::DamagedEntry};
    struct Case {
        qsizetype damagedBytes;
        qsizetype distanceFromEnd;
    } cases[] = {{16, 0},   {256, 0},   {1024, 0}, {56, 0},    {4, 100},     {16, 100},
                 {56, 100}, {256, 100}, {1024, 8}, {56, 5000}, {1024, 5000}, {4096, 5000}};
    // An entry before the damaged one is kept.
    ASSERT_TRUE(writeZip(archive(), {entry("first.csv"), entry("data.csv", text)}));
    // Damaging changes the file in place, so each case starts again from this undamaged copy
    // instead of adding to the last one's damage.
    const QByteArray whole = readFile(archive());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.damagedBytes << " bytes damaged " << c.distanceFromEnd << " bytes before the end");
        QDir(target()).removeRecursively();
        ASSERT_TRUE(QDir(dir_.path()).mkdir("target"));
        ASSERT_TRUE(writeFile(archive(), whole));
        ASSERT_TRUE(testsupport::damageLastEntryData(archive(), c.damagedBytes, c.distanceFromEnd));
        const UnzipResult result = extractArchive(native(archive()), native(target()));
        EXPECT_NE(std::find(std::begin(damage), std::end(damage), result.refusal), std::end(damage))
            << archiveRefusalText(result.refusal, result.entryName);
        EXPECT_EQ(result.entryName, "data.csv");
        // The entry before the damaged one was complete and stays; a partly written data.csv would
        // show here.
        EXPECT_EQ(listTree(target()), std::vector<std::string>{"first.csv"});
    }

    for (const bool deflate : {true, false}) {
        SCOPED_TRACE(deflate ? "deflated, declared a byte longer" : "stored, declared a byte longer");
        QDir(target()).removeRecursively();
        ASSERT_TRUE(QDir(dir_.path()).mkdir("target"));
        // Here the data and its checksum are right and just the declared length is off by one:
        // 100000 bytes against 100001. A reader that relied on the checksum would accept it.
        ZipEntryPlan plan = entry("data.csv", text.left(100000));
        plan.deflate = deflate;
        ASSERT_TRUE(writeZip(archive(), {plan}));
        ASSERT_TRUE(testsupport::declareUncompressedSize(archive(), 100001));
        EXPECT_EQ(unzip(), ArchiveRefusal::ShorterThanDeclared);
        EXPECT_TRUE(listTree(target()).empty());
    }
}

TEST(ArchiveRefusalText, EachRefusalSaysItsOwnReason) {
    const struct {
        ArchiveRefusal refusal;
        // Whether the text must quote the entry's name. The same name is passed for each refusal,
        // so differences between the texts come from the reason.
        bool namesTheEntry;
    } refusals[] = {
        {ArchiveRefusal::NotAZip, false},
        {ArchiveRefusal::DamagedDirectory, false},
        {ArchiveRefusal::TargetFolderMissing, false},
        {ArchiveRefusal::TooManyEntries, false},
        {ArchiveRefusal::UnsafeEntryName, false},
        {ArchiveRefusal::EncryptedEntry, true},
        {ArchiveRefusal::TooLarge, true},
        {ArchiveRefusal::CompressionRatio, true},
        {ArchiveRefusal::LongerThanDeclared, true},
        {ArchiveRefusal::ShorterThanDeclared, true},
        {ArchiveRefusal::DamagedEntry, true},
        {ArchiveRefusal::BadCrc, true},
        {ArchiveRefusal::WriteFailed, true},
    };
    std::set<std::string> texts;
    for (const auto& r : refusals) {
        SCOPED_TRACE(int(r.refusal));
        const std::string text = archiveRefusalText(r.refusal, "a/data.xml");
        EXPECT_FALSE(text.empty());
        // insert() reports false for a text already in the set, so two refusals sharing one
        // wording fail here.
        EXPECT_TRUE(texts.insert(text).second) << text;
        EXPECT_EQ(text.find("\"a/data.xml\"") != std::string::npos, r.namesTheEntry) << text;
    }
    EXPECT_TRUE(archiveRefusalText(ArchiveRefusal::None).empty());
}

class ZipSingle : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.path() + "/" + name; }
    QTemporaryDir dir_;
};

TEST_F(ZipSingle, RoundTripsEverySize) {
    // Covers an empty file, a single byte, exactly 16 KiB and one byte more, and a size that ends
    // well off any round block.
    for (const qsizetype size : {0, 1, 16384, 16385, 1024 * 1024 + 3}) {
        SCOPED_TRACE(size);
        const QByteArray data = pattern(size);
        // A new archive each time: an archive is never written over.
        QFile::remove(path("sample.csv.zip"));
        ASSERT_TRUE(writeFile(path("sample.csv"), data));
        // A leap day close to midnight tests the date conversion, and the even second survives the
        // two-second steps of zip times.
        const QDateTime stamp(QDate(2016, 2, 29), QTime(23, 59, 58));
        QFile file(path("sample.csv"));
        // Qt sets a file's time through an open handle. It is closed again before the file is
        // zipped.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();

        ASSERT_EQ(zipSingleFile(native(dir_.path()), "sample.csv", native(path("sample.csv.zip"))), 1);
        const auto entries = testsupport::listZip(path("sample.csv.zip"));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, "sample.csv");
        EXPECT_EQ(entries[0].method, unsigned(Z_DEFLATED));
        EXPECT_EQ(entries[0].flag & 0x800, 0u);
        EXPECT_EQ(entries[0].uncompressedSize, std::uint64_t(size));
        EXPECT_EQ(std::vector<int>(entries[0].date, entries[0].date + 6),
                  (std::vector<int>{2016, 2, 29, 23, 59, 58}));

        // Unlike mkdir(), mkpath() accepts a folder that exists. From the second round on, the
        // extraction therefore replaces the sample.csv of the round before.
        ASSERT_TRUE(QDir(dir_.path()).mkpath("out"));
        ASSERT_EQ(unzipArchive(native(path("sample.csv.zip")), native(path("out"))), 1);
        EXPECT_EQ(readFile(path("out/sample.csv")), data);
        EXPECT_EQ(QFileInfo(path("out/sample.csv")).lastModified(), stamp);
    }
    EXPECT_EQ(listTree(dir_.path()),
              (std::vector<std::string>{"out/", "out/sample.csv", "sample.csv", "sample.csv.zip"}));
}

// zipSingleFile() reports failure as 0. A missing source must be noticed before the archive's
// place is touched, so the old file's content is compared as well as the result.
TEST_F(ZipSingle, MissingFileLeavesNoArchiveAndKeepsAnOldOne) {
    EXPECT_EQ(zipSingleFile(native(dir_.path()), "missing.csv", native(path("missing.csv.zip"))), 0);
    EXPECT_TRUE(listTree(dir_.path()).empty());

    ASSERT_TRUE(writeFile(path("old.zip"), "previous archive"));
    EXPECT_EQ(zipSingleFile(native(dir_.path()), "missing.csv", native(path("old.zip"))), 0);
    EXPECT_EQ(readFile(path("old.zip")), "previous archive");

    ASSERT_TRUE(writeFile(path("a.csv"), "a"));
    // The source exists this time, but the archive's folder doesn't. It must not be created, and
    // the listing shows no leftover.
    EXPECT_EQ(zipSingleFile(native(dir_.path()), "a.csv", native(path("no/such/folder.zip"))), 0);
    EXPECT_EQ(listTree(dir_.path()), (std::vector<std::string>{"a.csv", "old.zip"}));
}

TEST_F(ZipSingle, CommonWrappersTakeProgramPaths) {
    // The folder's name has a space and a letter outside ASCII, as has the file's name, so the
    // paths go through the wrappers' conversion in both directions.
    const QString folder = path("Mäkinen files");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(folder + "/näyte.csv", "1;2;3\r\n"));
    ASSERT_TRUE(TCommon::zipFile(folder + "/näyte.csv", folder + "/näyte.csv.zip"));
    const auto entries = testsupport::listZip(folder + "/näyte.csv.zip");
    ASSERT_EQ(entries.size(), 1u);
    // The entry carries the bare file name without its folders, in UTF-8 and flagged so.
    EXPECT_EQ(QString::fromStdString(entries[0].name), "näyte.csv");
    EXPECT_EQ(entries[0].flag & 0x800, 0x800u);

    ASSERT_TRUE(QDir().mkpath(folder + "/out"));
    ASSERT_TRUE(TCommon::unzipFile(folder + "/näyte.csv.zip", folder + "/out"));
    EXPECT_EQ(readFile(folder + "/out/näyte.csv"), "1;2;3\r\n");
    // Failures must come back as false from both wrappers, for a missing archive and for a missing
    // source.
    EXPECT_FALSE(TCommon::unzipFile(folder + "/none.zip", folder + "/out"));
    EXPECT_FALSE(TCommon::zipFile(folder + "/none.csv", folder + "/none.csv.zip"));
}

} // namespace

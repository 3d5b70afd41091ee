/*
 * Tests DBApi against real option databases: typed reads and writes, held writes, reconnection and
 * where the proxy password goes. The fixture opens db on a database of the engine under test,
 * while rows(), storeRaw() and inspector() reach the table without going through db.
 * loseTheDatabase and restoreTheDatabase make reconnecting fail and work again, and
 * connectionLostCalls counts how often db reported that. TEST_P cases run for the engines listed
 * by optionsEngines(); the TEST_F cases are tied to Firebird.
 */
#include "shell/options/DBApi.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/OptionsDatabaseFixture.h"
#include "testsupport/SecretStores.h"
#include "testsupport/SkipOnWindows.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <gmock/gmock.h>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

const QString key = QStringLiteral("SomeOption");

class DBApiTest : public testsupport::OptionsDatabaseOfEachEngine {
protected:
    void SetUp() override {
        testsupport::OptionsDatabaseOfEachEngine::SetUp();
        db = std::make_unique<DBApi>(connection());
        // The default handler would end the test process. This one counts and returns, so a test
        // can also check what a statement gives after a failed reconnect.
        db->setConnectionLostHandler([this] { ++connectionLostCalls; });
        db->open(path);
    }

    // The default locale belongs to the whole process, so a test that changed it must not pass it
    // on to the next one.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Makes the database unusable for every connection until restoreTheDatabase(): Firebird's file
    // moved away once the engine let go of it, SQLite's file overwritten where it is (a damaged
    // file; on Windows an open file cannot be moved).
    ::testing::AssertionResult loseTheDatabase() {
        if (engine() == testsupport::OptionsEngine::Firebird)
            return moveTheDatabaseAway();
        detachInspector();
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return ::testing::AssertionFailure() << "cannot open " << file.fileName().toStdString();
        savedBytes = file.readAll();
        file.seek(0);
        // As many bytes as before are written, so the size stays the same and the whole content,
        // header included, is destroyed. savedBytes keeps the original for restoreTheDatabase.
        if (file.write(QByteArray(savedBytes.size(), 'z')) != savedBytes.size())
            return ::testing::AssertionFailure() << "cannot overwrite " << file.fileName().toStdString();
        return ::testing::AssertionSuccess();
    }

    // A failed ASSERT in here leaves only this helper, not the test that called it.
    void restoreTheDatabase() {
        if (engine() == testsupport::OptionsEngine::Firebird) {
            ASSERT_TRUE(QFile::rename(movedPath(), path));
            return;
        }
        QFile file(path);
        // WriteOnly truncates the file before writing, so exactly the saved bytes are left in it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(savedBytes), savedBytes.size());
    }

    // The ways to lose a Firebird database below wait for the engine to report the loss complete,
    // never for a span of time: the engine ends a killed attachment on a thread of its own, and
    // keeps a database open under its path until the last attachment is gone, even with the file
    // moved.

    // User attachments other than the inspector's, by id.
    std::vector<std::string> otherAttachments() {
        std::vector<std::string> ids;
        // The id is cast because query reads text columns only.
        for (const auto& row :
             inspector().query("SELECT CAST(MON$ATTACHMENT_ID AS VARCHAR(20))" + others, {}))
            ids.push_back(row.at(0).value());
        return ids;
    }

    // Kills every other attachment and waits until the monitoring tables no longer list them: the
    // next statement of the code under test then meets a cut attachment.
    ::testing::AssertionResult dropOtherAttachments() {
        // Deleting a row of MON$ATTACHMENTS is Firebird's way to end that attachment. The
        // condition in others spares the inspector's own, which is still needed to watch the rest
        // disappear.
        inspector().execute("DELETE" + others);
        return waitFor([this] { return otherAttachments().empty(); }, "the killed attachments to end");
    }

    std::unique_ptr<DBApi> db;
    int connectionLostCalls = 0;

private:
    // Kills every other attachment, detaches the inspector and moves the file away, then waits until
    // an attachment to the file's path fails: every attempt to reconnect fails from then on.
    ::testing::AssertionResult moveTheDatabaseAway() {
        if (auto dropped = dropOtherAttachments(); !dropped)
            return dropped;
        // The inspector goes last, since killing the other attachments and waiting for their end
        // both run on it.
        detachInspector();
        if (!QFile::rename(path, movedPath()))
            return ::testing::AssertionFailure() << "cannot move " << file();
        return waitFor(
            [this] {
                // Each probe uses a new connection that is dropped at once. An attach that
                // succeeds means the engine still holds the database open under the old path, so
                // the wait goes on.
                try {
                    connection()->attach(file());
                    return false;
                } catch (const sqldb::Error&) {
                    return true;
                }
            },
            "the engine to let go of the moved database");
    }

    // Polls done() until it holds; the limit only keeps a broken engine from hanging the suite.
    static ::testing::AssertionResult waitFor(const std::function<bool()>& done, const char* what) {
        // The steady clock keeps the limit right when the system time is changed during the wait.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp)
                return ::testing::AssertionFailure() << "gave up waiting for " << what;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ::testing::AssertionSuccess();
    }

    QString movedPath() const { return path + QStringLiteral(".moved"); }

    QByteArray savedBytes;
    // Completes both a SELECT and a DELETE, hence the leading space. The system flag leaves out
    // attachments of the engine itself.
    const std::string others = " FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
                               " AND MON$SYSTEM_FLAG = 0";
};

// Cases that only Firebird's monitoring tables can set up: an attachment killed from outside.
class FirebirdDBApiTest : public DBApiTest {
protected:
    void SetUp() override {
        // Placed before the base SetUp, which already opens a database of the engine.
        SKIP_ON_WINDOWS("Firebird, the Linux options store, is not built there");
        DBApiTest::SetUp();
    }

    // A fixed engine lets these cases be plain TEST_F, without an engine parameter.
    testsupport::OptionsEngine engine() const override { return testsupport::OptionsEngine::Firebird; }
};

TEST_P(DBApiTest, MissingKeyGivesDefaultAndCreatesNoRow) {
    EXPECT_EQ(db->getString(key, QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_EQ(db->getInt(key, -1), -1);
    // The default is five minutes as a fraction of a day of 1440 minutes, a value without a finite
    // decimal form.
    EXPECT_DOUBLE_EQ(db->getFloat(key, 5.0 / 1440), 5.0 / 1440);
    // Both defaults are tried, so a getter that returned a constant would fail one of the two
    // checks.
    EXPECT_TRUE(db->getBool(key, true));
    EXPECT_FALSE(db->getBool(key, false));
    EXPECT_TRUE(rows().empty());
}

TEST_P(DBApiTest, FirstWriteInsertsOneRowAndTheNextUpdatesIt) {
    db->setString(key, QStringLiteral("first"));
    EXPECT_THAT(rows(), ElementsAre(Pair("SomeOption", "first")));
    db->setString(key, QStringLiteral("second"));
    // A single pair after the second write shows an update; an insert would have added a row or
    // failed on the primary key.
    EXPECT_THAT(rows(), ElementsAre(Pair("SomeOption", "second")));
    EXPECT_EQ(db->getString(key, {}), QStringLiteral("second"));
}

TEST_P(DBApiTest, EmptyStoredTextReadsAsDefaultForEveryType) {
    db->setString(key, QString());
    // A null QString is stored as empty text and still makes a row, unlike a key that was never
    // written.
    EXPECT_THAT(rows(), ElementsAre(Pair("SomeOption", "")));
    EXPECT_EQ(db->getString(key, QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_EQ(db->getInt(key, 7), 7);
    EXPECT_DOUBLE_EQ(db->getFloat(key, 2.5), 2.5);
    EXPECT_TRUE(db->getBool(key, true));
}

TEST_P(DBApiTest, NullStoredValueReadsAsDefault) {
    // Naming only the key column leaves OptionValue NULL, a state that setString does not produce
    // even for a null QString.
    inspector().execute("INSERT INTO Da_Option (OptionKey) VALUES (?)", {"SomeOption"});
    EXPECT_EQ(db->getString(key, QStringLiteral("fallback")), QStringLiteral("fallback"));
}

TEST_P(DBApiTest, OnlyTheExactTextTRUEReadsAsTrue) {
    const struct {
        const char* stored;
        bool expected;
    } cases[] = {{"TRUE", true}, {"FALSE", false}, {"true", false},  {"True", false},
                 {"1", false},   {"yes", false},   {" TRUE", false}, {"TRUE ", false}};
    int row = 0;
    for (const auto& c : cases) {
        const std::string name = "Flag" + std::to_string(++row);
        storeRaw(name, c.stored);
        // The default is true, so a false result proves that the text was read as false and did
        // not merely fall back. The last two cases show that surrounding spaces are not trimmed.
        EXPECT_EQ(db->getBool(QString::fromStdString(name), true), c.expected) << '"' << c.stored << '"';
    }
}

TEST_P(DBApiTest, TypedValuesAreStoredInTheirTextForms) {
    db->setBool(QStringLiteral("On"), true);
    db->setBool(QStringLiteral("Off"), false);
    db->setInt(QStringLiteral("Negative"), -42);
    db->setInt(QStringLiteral("Smallest"), INT_MIN);
    db->setInt(QStringLiteral("Largest"), INT_MAX);
    // The pairs come in key order, not in the order of writing, so Largest stands first.
    EXPECT_THAT(rows(),
                ElementsAre(Pair("Largest", "2147483647"), Pair("Negative", "-42"), Pair("Off", "FALSE"),
                            Pair("On", "TRUE"), Pair("Smallest", "-2147483648")));
    // Each default differs from the stored value, so falling back to it would show.
    EXPECT_TRUE(db->getBool(QStringLiteral("On"), false));
    EXPECT_FALSE(db->getBool(QStringLiteral("Off"), true));
    EXPECT_EQ(db->getInt(QStringLiteral("Negative"), 0), -42);
    EXPECT_EQ(db->getInt(QStringLiteral("Smallest"), 0), INT_MIN);
    EXPECT_EQ(db->getInt(QStringLiteral("Largest"), 0), INT_MAX);
}

TEST_P(DBApiTest, StoredTextThatDoesNotConvertReadsAsDefault) {
    // "99999999999" is above INT_MAX, 2147483647, and must not wrap or be clamped. "12abc" and
    // "1.5" begin with a valid number, which is not enough: the whole text has to convert.
    const char* integers[] = {"abc", "1,2,3", "12abc", "1.5", "99999999999", "--1"};
    for (const char* stored : integers) {
        const std::string name = std::string("Int") + stored;
        storeRaw(name, stored);
        EXPECT_EQ(db->getInt(QString::fromStdString(name), 17), 17) << stored;
    }
    // "1e5" is refused because exponents are not part of the accepted form, and "," because it has
    // a separator but no digit. None of these texts could be read as the default 0.25.
    const char* floats[] = {"abc", "1,2,3", "1.2.3", "0,5x", "1e5", ","};
    for (const char* stored : floats) {
        const std::string name = std::string("Float") + stored;
        storeRaw(name, stored);
        EXPECT_DOUBLE_EQ(db->getFloat(QString::fromStdString(name), 0.25), 0.25) << stored;
    }
}

TEST_P(DBApiTest, FloatsKeepTheirValueAcrossLocales) {
    // Finnish writes a decimal comma, so the text in the row depends on the locale at the time of
    // writing. Reading it under a locale with a decimal point must still give 0.5.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    db->setFloat(key, 0.5);
    EXPECT_THAT(rows(), ElementsAre(Pair("SomeOption", "0,5")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_DOUBLE_EQ(db->getFloat(key, 0), 0.5);

    const double fiveMinutes = 5.0 / 1440;
    db->setFloat(key, fiveMinutes);
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    // Compared exactly, not within a tolerance: the stored text must carry enough digits to give
    // back the same double.
    EXPECT_EQ(db->getFloat(key, 0), fiveMinutes);

    const struct {
        const char* stored;
        double expected;
    } readings[] = {{"0.25", 0.25}, {"0,25", 0.25}, {"2", 2.0}, {"-1,5", -1.5}};
    for (const auto& r : readings) {
        const std::string name = std::string("Float") + r.stored;
        storeRaw(name, r.stored);
        // Both separators are read under a comma locale and a point locale, so the result may not
        // depend on the current default.
        for (const QLocale& locale :
             {QLocale(QLocale::Finnish, QLocale::Finland), QLocale(QLocale::English)}) {
            QLocale::setDefault(locale);
            EXPECT_DOUBLE_EQ(db->getFloat(QString::fromStdString(name), 0), r.expected) << r.stored;
        }
    }
}

// Written values read back exactly, also where the general form would need an exponent, which the
// reading rules refuse.
TEST_P(DBApiTest, WrittenFloatsReadBackExactly) {
    // 1.0 / 86400 is about 0.0000116 and 1e-9 is smaller still, small enough for a general format
    // to switch to an exponent; 1e20 tests the large end. 0.1 + 0.2 needs 17 significant digits to
    // differ from 0.3.
    const double values[] = {1.0 / 86400, 1e-9, 0.1 + 0.2, -123456.789, 1e20, 0.0};
    for (double value : values) {
        QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
        db->setFloat(key, value);
        EXPECT_EQ(rows().at("SomeOption").find('e'), std::string::npos) << rows().at("SomeOption");
        QLocale::setDefault(QLocale(QLocale::English));
        // 42 is not among the values, so a text that the reader refuses cannot pass by way of the
        // default.
        EXPECT_EQ(db->getFloat(key, 42), value) << value;
    }
}

TEST_P(DBApiTest, QuotesAndAnyTextRoundTripWithoutTouchingOtherRows) {
    db->setString(QStringLiteral("Neighbour"), QStringLiteral("untouched"));
    const QString texts[] = {
        QStringLiteral("O'Brien"),          QStringLiteral("'); DROP TABLE Da_Option; --"),
        QStringLiteral("' OR '1'='1"),      QStringLiteral("C:\\Havelmoor Files\\\"quoted\""),
        QStringLiteral("äöå ÄÖÅ € 日本"),   QStringLiteral("  spaces around  "),
        QStringLiteral("line\nbreak\ttab"),
    };
    for (const QString& text : texts) {
        // The text serves as key and as value, so both statement parameters are tested with
        // quotes, line breaks and non-ASCII characters.
        db->setString(text, text);
        db->setString(QStringLiteral("ProxyAddress"), text);
        EXPECT_EQ(db->getString(text, {}), text);
        EXPECT_EQ(db->getString(QStringLiteral("ProxyAddress"), {}), text);
    }
    EXPECT_EQ(db->getString(QStringLiteral("Neighbour"), {}), QStringLiteral("untouched"));
    // The seven texts make a row each, and Neighbour and ProxyAddress add two, nine in all;
    // ProxyAddress is overwritten in each round and stays one row.
    EXPECT_EQ(rows().size(), std::size(texts) + 2);
}

TEST_P(DBApiTest, MissingTableReadsDefaultsAndDropsWrites) {
    // Closed first, so that db has no attachment using the table while the inspector drops it.
    db->close();
    inspector().execute("DROP TABLE Da_Option");
    db->open(path);
    db->setString(key, QStringLiteral("lost"));
    db->setInt(key, 3);
    EXPECT_EQ(db->getString(key, QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_EQ(db->getInt(key, 9), 9);
    EXPECT_TRUE(db->getBool(key, true));
    // A missing table is a failure of the statement, not of the connection, so nothing is reported
    // as lost.
    EXPECT_EQ(connectionLostCalls, 0);
}

TEST_P(DBApiTest, TooLongValueIsDroppedAndTheOldOneKept) {
    db->setString(key, QStringLiteral("kept"));
    // 9000 characters exceed the 8000 that OptionValue holds. The engine refuses the value; it is
    // not cut to fit.
    db->setString(key, QString(9000, QChar(u'x')));
    EXPECT_EQ(db->getString(key, {}), QStringLiteral("kept"));
}

// Held writes are one transaction: a failure after the first key keeps every key as it was.
TEST_P(DBApiTest, HeldWritesAreStoredAllTogetherOrNotAtAll) {
    const QString first = QStringLiteral("First");
    const QString second = QStringLiteral("Second");
    const QString third = QStringLiteral("Third");
    // In the failing case the first key's statement has already succeeded when the second is
    // refused, so getting "old" back for First requires a rollback.
    const struct {
        const char* name;
        QString secondValue;
        std::map<std::string, std::string> stored;
    } cases[] = {
        {"every key stored", QStringLiteral("2"), {{"First", "1"}, {"Second", "2"}, {"Third", "3"}}},
        {"second key too long",
         QString(9000, QChar(u'x')),
         {{"First", "old"}, {"Second", "old"}, {"Third", "old"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases start from the same rows; otherwise the values stored by the first would
        // still be there in the second.
        for (const QString& k : {first, second, third})
            db->setString(k, QStringLiteral("old"));
        db->holdWrites();
        db->setString(first, QStringLiteral("1"));
        db->setString(second, c.secondValue);
        db->setString(third, QStringLiteral("3"));
        EXPECT_EQ(db->getString(third, {}), QStringLiteral("3")) << "a held write reads back";
        EXPECT_EQ(rows().at("First"), "old") << "nothing stored before the end";
        // The expected result follows from the table: First is "1" only when the save went
        // through, and "old" when it was dropped.
        EXPECT_EQ(db->storeHeldWrites(), c.stored.at("First") == "1");
        EXPECT_EQ(rows(), c.stored);
    }
}

TEST_F(FirebirdDBApiTest, HeldWritesGoToANewAttachmentWhenTheirsWasDropped) {
    db->holdWrites();
    db->setString(key, QStringLiteral("held"));
    // The attachment is cut between holding and storing, so the loss is met only by the save,
    // which then has to run as a whole on a new attachment.
    ASSERT_TRUE(dropOtherAttachments());
    db->storeHeldWrites();
    EXPECT_THAT(rows(), ElementsAre(Pair("SomeOption", "held")));
    EXPECT_EQ(connectionLostCalls, 0);
}

TEST_P(DBApiTest, NothingIsReadOrWrittenWhenClosed) {
    db->setString(key, QStringLiteral("stored"));
    db->close();
    db->setString(key, QStringLiteral("after close"));
    EXPECT_EQ(db->getString(key, QStringLiteral("fallback")), QStringLiteral("fallback"));
    // A closed store is not a lost one: no reconnect is tried, and the handler stays silent.
    EXPECT_EQ(connectionLostCalls, 0);
    EXPECT_THAT(rows(), ElementsAre(Pair("SomeOption", "stored")));
}

TEST_P(DBApiTest, FileThatIsNotADatabaseFailsToOpen) {
    const QString bogus = folder.filePath(QStringLiteral("Data/not-a-database.ib"));
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'z'));
    file.close();
    // This object keeps the default handler, which would end the process, so the test also shows
    // that a failed open is reported by an exception instead.
    DBApi other(connection());
    try {
        other.open(bogus);
        FAIL() << "open succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("Cannot open the database"));
        EXPECT_THAT(error.what(), ::testing::HasSubstr("not-a-database.ib"));
    }
    // A missing file has to fail as well; opening must not create an empty database in its place.
    EXPECT_THROW(other.open(folder.filePath(QStringLiteral("Data/missing.ib"))), std::runtime_error);
}

TEST_F(FirebirdDBApiTest, DroppedConnectionIsReestablishedBeforeTheNextStatement) {
    db->setString(key, QStringLiteral("before"));
    // Reading and writing are tried separately, because either may be the first statement to meet
    // the cut attachment.
    const struct {
        const char* name;
        std::function<void()> statement;
    } statements[] = {
        {"read", [&] { EXPECT_EQ(db->getString(key, {}), QStringLiteral("before")); }},
        {"write", [&] { db->setString(key, QStringLiteral("after")); }},
    };
    for (const auto& s : statements) {
        SCOPED_TRACE(s.name);
        const std::vector<std::string> dropped = otherAttachments();
        // Exactly one id is expected, that of db, so the comparison below sets one old attachment
        // against one new one.
        ASSERT_EQ(dropped.size(), 1u);
        ASSERT_TRUE(dropOtherAttachments());
        // Nothing tells db of the cut beforehand: the statement has to fail, reconnect and run
        // again, all within this call.
        s.statement();
        const std::vector<std::string> reconnected = otherAttachments();
        ASSERT_EQ(reconnected.size(), 1u);
        EXPECT_NE(reconnected, dropped) << "the statement ran on a new attachment";
    }
    EXPECT_THAT(rows(), ElementsAre(Pair("SomeOption", "after")));
    EXPECT_EQ(connectionLostCalls, 0);
}

TEST_P(DBApiTest, FailedReconnectCallsTheHandler) {
    db->setString(key, QStringLiteral("stored"));
    ASSERT_TRUE(loseTheDatabase());
    EXPECT_EQ(db->getString(key, QStringLiteral("fallback")), QStringLiteral("fallback"));
    // One failed statement calls the handler once. As this handler returns, the read goes on to
    // give its default.
    EXPECT_EQ(connectionLostCalls, 1);
    db->setString(key, QStringLiteral("dropped"));
    // The next statement tries to connect again and reports again; the first failure does not
    // switch the store off.
    EXPECT_EQ(connectionLostCalls, 2);
    restoreTheDatabase();
    // The database is restored before the rows are looked at, since no connection could read it
    // until then. The old value proves that the write made meanwhile was dropped and not kept for
    // later.
    EXPECT_THAT(rows(), ElementsAre(Pair("SomeOption", "stored")));
    EXPECT_EQ(db->getString(key, {}), QStringLiteral("stored")) << "the next statement connects again";
    EXPECT_EQ(connectionLostCalls, 2);
}

TEST_P(DBApiTest, ValuesReadBackAfterTheProgramOpensTheFileAgain) {
    db->holdWrites();
    db->setString(key, QStringLiteral("äöå €"));
    db->setInt(QStringLiteral("Number"), -7);
    db->storeHeldWrites();
    db->close();
    // A second DBApi on a new connection can get the values only from the file, not from anything
    // the first one held in memory.
    DBApi reopened(connection());
    reopened.open(path);
    EXPECT_EQ(reopened.getString(key, {}), QStringLiteral("äöå €"));
    EXPECT_EQ(reopened.getInt(QStringLiteral("Number"), 0), -7);
}

using DBApiDeathTest = DBApiTest;

// googletest runs suites whose names end in DeathTest before the others, which is why this case
// has a suite name of its own.
TEST_P(DBApiDeathTest, DefaultConnectionLostHandlerEndsTheProcessWithAFailureCode) {
    // The threadsafe style starts the test program anew for the child instead of only forking,
    // which matters when the process may have other threads. The child runs this test from its
    // beginning up to the EXPECT_EXIT statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const testsupport::DeathTestTempFolder deathTestFiles;
    // An empty handler brings back the default one, replacing the counter set in SetUp.
    db->setConnectionLostHandler(nullptr);
    ASSERT_TRUE(loseTheDatabase());
    EXPECT_EXIT(db->getInt(key, 0), ::testing::ExitedWithCode(1), "options database connection was lost");
    // Only the child process ended; the parent goes on and puts its own database back.
    restoreTheDatabase();
}

// Gives db an in-memory keyring that the test shares, so that it can look at the secrets and make
// the keyring fail while db is using it.
class ProxyPasswordTest : public DBApiTest {
protected:
    void SetUp() override {
        DBApiTest::SetUp();
        db->setSecretStore(keyring);
    }

    const QString proxyPassword = QStringLiteral("ProxyPassword");
    std::shared_ptr<testsupport::MemoryKeyring> keyring = std::make_shared<testsupport::MemoryKeyring>();
};

TEST_P(ProxyPasswordTest, GoesToTheKeyringAndNeverIntoTheRow) {
    db->setString(proxyPassword, QStringLiteral("s3cr'et"));
    EXPECT_EQ(keyring->secrets.value(proxyPassword), QStringLiteral("s3cr'et"));
    // The row is checked to be absent, not just blank: with a working keyring and no older row,
    // the key leaves no trace in the table.
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(db->getString(proxyPassword, {}), QStringLiteral("s3cr'et"));
}

TEST_P(ProxyPasswordTest, GoesIntoTheRowWithoutKeyring) {
    // Switched off after the store was handed over in SetUp, so db must respect the keyring's
    // state at the time of the write.
    keyring->available = false;
    db->setString(proxyPassword, QStringLiteral("s3cr'et"));
    EXPECT_TRUE(keyring->secrets.isEmpty());
    EXPECT_THAT(rows(), ElementsAre(Pair("ProxyPassword", "s3cr'et")));
    EXPECT_EQ(db->getString(proxyPassword, {}), QStringLiteral("s3cr'et"));
}

TEST_P(ProxyPasswordTest, RowFromBeforeTheKeyringIsReadThenBlankedOnTheNextWrite) {
    // Written straight into the table, this stands for a password saved while no keyring was
    // available.
    storeRaw("ProxyPassword", "old");
    EXPECT_EQ(db->getString(proxyPassword, {}), QStringLiteral("old"));
    db->setString(proxyPassword, QStringLiteral("new"));
    // The row stays with an empty value; it is not deleted. Blanking it keeps the old password
    // from outliving the new one in the database.
    EXPECT_THAT(rows(), ElementsAre(Pair("ProxyPassword", "")));
    EXPECT_EQ(db->getString(proxyPassword, {}), QStringLiteral("new"));
}

TEST_P(ProxyPasswordTest, RowFromBeforeTheKeyringIsBlankedWithAHeldSave) {
    storeRaw("ProxyPassword", "old");
    db->holdWrites();
    db->setString(proxyPassword, QStringLiteral("held"));
    EXPECT_TRUE(db->storeHeldWrites());
    // The held save carries the blanking along, so the row and the keyring change with the same
    // storeHeldWrites call.
    EXPECT_THAT(rows(), ElementsAre(Pair("ProxyPassword", "")));
    EXPECT_EQ(keyring->secrets.value(proxyPassword), QStringLiteral("held"));
}

TEST_P(ProxyPasswordTest, FailedKeyringWriteKeepsTheStoredPassword) {
    db->setString(proxyPassword, QStringLiteral("kept"));
    keyring->failing = true;
    db->setString(proxyPassword, QStringLiteral("lost"));
    // Cleared before reading, so that the check sees what the keyring really kept.
    keyring->failing = false;
    EXPECT_EQ(db->getString(proxyPassword, {}), QStringLiteral("kept"));
    // A failed keyring write must not fall back to the row, which would put the password into the
    // database as plain text.
    EXPECT_TRUE(rows().empty());
}

// A save with the password is one save: the keyring and the rows both take it, or neither.
TEST_P(ProxyPasswordTest, AHeldPasswordReachesTheKeyringOnlyWithItsStoredSave) {
    // The failing cases each break one part of the save: 9000 characters exceed the row's 8000,
    // and "new" has three characters against a keyring limit of 2. In the last case the held
    // password equals the stored one, so a keyring that refuses writes does no harm.
    const struct {
        const char* name;
        QString value;
        QString password;
        std::function<void(testsupport::MemoryKeyring&)> keyringState;
        bool stored;
    } cases[] = {
        {"stored save", QStringLiteral("fits"), QStringLiteral("new"), [](auto&) {}, true},
        {"row too long", QString(9000, QChar(u'x')), QStringLiteral("new"), [](auto&) {}, false},
        {"password longer than the keyring keeps", QStringLiteral("fits"), QStringLiteral("new"),
         [](auto& k) { k.limit = 2; }, false},
        {"keyring unreadable", QStringLiteral("fits"), QStringLiteral("new"),
         [](auto& k) { k.failing = true; }, false},
        {"keyring write fails", QStringLiteral("fits"), QStringLiteral("new"),
         [](auto& k) { k.writesFail = true; }, false},
        {"unchanged password needs no keyring write", QStringLiteral("fits"), QStringLiteral("old"),
         [](auto& k) { k.writesFail = true; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit and the failures of the previous case are lifted first; they would otherwise
        // stop "old" from being stored as the starting state.
        keyring->secrets.clear();
        keyring->limit.reset();
        keyring->failing = keyring->writesFail = false;
        db->setString(proxyPassword, QStringLiteral("old"));
        db->setString(key, QStringLiteral("before"));
        // Applied only after the starting values are in place, so the fault affects the held save
        // alone.
        c.keyringState(*keyring);
        db->holdWrites();
        db->setString(key, c.value);
        db->setString(proxyPassword, c.password);
        EXPECT_EQ(db->getString(proxyPassword, {}), c.password) << "a held write reads back";
        // Holding alone must not reach the keyring, which has no part in the database's
        // transaction and cannot be rolled back by it.
        EXPECT_EQ(keyring->secrets.value(proxyPassword), QStringLiteral("old"));
        EXPECT_EQ(db->storeHeldWrites(), c.stored);
        // The keyring and the row are checked against the same flag, so a save that reached only
        // one of the two fails here or at the next check.
        EXPECT_EQ(keyring->secrets.value(proxyPassword), c.stored ? c.password : QStringLiteral("old"));
        EXPECT_EQ(rows().at("SomeOption"), c.stored ? c.value.toStdString() : "before");
        EXPECT_EQ(rows().count("ProxyPassword"), 0u);
    }
}

TEST_P(ProxyPasswordTest, LimitIsTheKeyringsOrNoneWithoutKeyring) {
    // The test keyring starts without a limit, and none is reported in its place.
    EXPECT_EQ(db->maxLength(proxyPassword), std::nullopt);
    keyring->limit = 1280;
    EXPECT_EQ(db->maxLength(proxyPassword), 1280);
    // A key that lives in the table gets no limit from the keyring, even while the keyring has
    // one.
    EXPECT_EQ(db->maxLength(QStringLiteral("ProxyUsername")), std::nullopt);
    keyring->available = false; // the password goes into its row
    EXPECT_EQ(db->maxLength(proxyPassword), std::nullopt);
}

TEST_P(ProxyPasswordTest, OtherKeysNeverReachTheKeyring) {
    db->setString(QStringLiteral("ProxyUsername"), QStringLiteral("user"));
    // The user name belongs to the same proxy settings, yet only the password's key is routed to
    // the keyring.
    EXPECT_TRUE(keyring->secrets.isEmpty());
    EXPECT_THAT(rows(), ElementsAre(Pair("ProxyUsername", "user")));
}

// A TEST_P suite runs only when it is instantiated under its own name, so a new parameterized
// fixture needs a line here too. The Firebird cases need none, being TEST_F.
INSTANTIATE_TEST_SUITE_P(Engines, DBApiTest, ::testing::ValuesIn(testsupport::optionsEngines()),
                         testsupport::engineTestName);
INSTANTIATE_TEST_SUITE_P(Engines, DBApiDeathTest, ::testing::ValuesIn(testsupport::optionsEngines()),
                         testsupport::engineTestName);
INSTANTIATE_TEST_SUITE_P(Engines, ProxyPasswordTest, ::testing::ValuesIn(testsupport::optionsEngines()),
                         testsupport::engineTestName);

} // namespace

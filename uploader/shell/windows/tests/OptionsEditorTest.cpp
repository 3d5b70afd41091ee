/*
 * Drives OptionsEditor without a window: values are loaded from, checked against and saved to an
 * in-memory store. The store's log takes the writes, the end of a save and the language switch, so
 * one list shows both what happened and in which order. Most tests start from a set of values that
 * passes every check and change only what they are about. An empty string from refusal() or
 * apply() means accepted; otherwise it is the key of the message. The endpoint flag is followed
 * over several saves of the same editor.
 */
#include "shell/windows/OptionsEditor.h"

#include "RecordingOptions.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Serves both as the editor's default address and as the address in valid(), so that a plain
// valid() counts as no change of endpoint.
const QString defaultEndpoint = QStringLiteral("https://service.example/Tollmere");

// Gives a time as a fraction of a day, the unit of mergeTimeLimit: seconds(10) is 10 / 86400,
// about 0.000116.
double seconds(int count) {
    return count / 86400.0;
}

// Each test gets a fresh folder, store and editor, so neither rows nor the endpoint flag carry
// over from one test to the next.
class OptionsEditorTest : public ::testing::Test {
protected:
    // The editor gets three callbacks: the default root folder, the default address and the
    // language switch. The switch is written to the same log as the store's entries, which lets a
    // test see that it comes after the save. The callbacks hold `this`, so they read the folder at
    // the time of the call.
    OptionsEditorTest()
        : editor(options, {[this] { return folder.filePath(QStringLiteral("Havelmoor Files")); },
                           [] { return defaultEndpoint; },
                           [this](int index) { options.log << QStringLiteral("switch:%1").arg(index); }}) {}

    // Values every check accepts.
    OptionValues valid() const {
        OptionValues values;
        values.filesRootFolder = folder.path();
        values.serviceAddress = defaultEndpoint;
        return values;
    }

    // The order of these members matters: the editor is built from `options` and its callbacks use
    // `folder`, so both must be constructed before it and destroyed after it.
    QTemporaryDir folder;
    RecordingOptions options;
    OptionsEditor editor;
};

// One change to an otherwise valid set, with the message key it must lead to.
struct CheckCase {
    const char* name;
    std::function<void(OptionValues&)> edit;
    const char* refusal; // "" when accepted
};

// Every rule, its bounds, and which rule speaks first when several fail.
TEST_F(OptionsEditorTest, ChecksRunInOrderAndTheFirstFailureNamesItsMessage) {
    // The limit is judged after rounding to whole seconds: 9.9996 s becomes 10 and passes, 9 s is
    // refused. Ports 0 and 65535 are the accepted ends, and text that isn't purely digits is
    // refused, even " 80" with its blank. The last four cases break two rules at once to fix the
    // order: time limit, empty address, URL form, proxy pair, port range. Port 99999 without a
    // proxy address therefore gives form_options_text30, not form_options_text31.
    const std::vector<CheckCase> cases = {
        {"valid as loaded", [](OptionValues&) {}, ""},
        {"limit 9 s", [](OptionValues& v) { v.mergeTimeLimit = seconds(9); }, "form_options_text21"},
        {"limit 10 s", [](OptionValues& v) { v.mergeTimeLimit = seconds(10); }, ""},
        {"limit 9.9996 s rounds to 10 s", [](OptionValues& v) { v.mergeTimeLimit = 9.9996 / 86400; }, ""},
        {"limit 0", [](OptionValues& v) { v.mergeTimeLimit = 0; }, "form_options_text21"},
        {"empty address", [](OptionValues& v) { v.serviceAddress.clear(); }, "form_options_text33"},
        {"address without scheme", [](OptionValues& v) { v.serviceAddress = "service.example/x"; },
         "form_options_text38"},
        {"ftp address", [](OptionValues& v) { v.serviceAddress = "ftp://service.example/x"; },
         "form_options_text38"},
        {"address without host", [](OptionValues& v) { v.serviceAddress = "https:///Tollmere"; },
         "form_options_text38"},
        {"address with a blank", [](OptionValues& v) { v.serviceAddress = "https://serv ice.example/"; },
         "form_options_text38"},
        {"plain http address", [](OptionValues& v) { v.serviceAddress = "http://127.0.0.1:8080/Tollmere"; },
         ""},
        {"proxy address alone", [](OptionValues& v) { v.proxyAddress = "proxy.example"; },
         "form_options_text30"},
        {"proxy port alone", [](OptionValues& v) { v.proxyPort = "8080"; }, "form_options_text30"},
        {"proxy both", [](OptionValues& v) { v.proxyAddress = "proxy.example", v.proxyPort = "8080"; }, ""},
        {"port 0", [](OptionValues& v) { v.proxyAddress = "p", v.proxyPort = "0"; }, ""},
        {"port 65535", [](OptionValues& v) { v.proxyAddress = "p", v.proxyPort = "65535"; }, ""},
        {"port 65536", [](OptionValues& v) { v.proxyAddress = "p", v.proxyPort = "65536"; },
         "form_options_text31"},
        {"port 99999", [](OptionValues& v) { v.proxyAddress = "p", v.proxyPort = "99999"; },
         "form_options_text31"},
        {"port -1", [](OptionValues& v) { v.proxyAddress = "p", v.proxyPort = "-1"; }, "form_options_text31"},
        {"pasted port text", [](OptionValues& v) { v.proxyAddress = "p", v.proxyPort = "80a"; },
         "form_options_text31"},
        {"port with a blank", [](OptionValues& v) { v.proxyAddress = "p", v.proxyPort = " 80"; },
         "form_options_text31"},
        {"port past 64 bits",
         [](OptionValues& v) { v.proxyAddress = "p", v.proxyPort = "99999999999999999999"; },
         "form_options_text31"},
        {"limit before address", [](OptionValues& v) { v.mergeTimeLimit = 0, v.serviceAddress.clear(); },
         "form_options_text21"},
        {"empty address before URL test and proxy",
         [](OptionValues& v) { v.serviceAddress.clear(), v.proxyPort = "1"; }, "form_options_text33"},
        {"URL test before proxy pair",
         [](OptionValues& v) { v.serviceAddress = "nonsense", v.proxyPort = "1"; }, "form_options_text38"},
        {"proxy pair before port range", [](OptionValues& v) { v.proxyPort = "99999"; },
         "form_options_text30"},
    };
    for (const CheckCase& c : cases) {
        // Starts again from valid values in each round, so that one case's change can't reach the
        // next.
        OptionValues values = valid();
        c.edit(values);
        EXPECT_EQ(editor.refusal(values), QString::fromUtf8(c.refusal)) << c.name;
        // Rows written by earlier accepted cases stay in the store. Only the log is emptied, so
        // whatever it holds afterwards comes from this apply().
        options.log.clear();
        EXPECT_EQ(editor.apply(values), QString::fromUtf8(c.refusal)) << c.name;
        // The log must be empty exactly when a refusal is expected. Even the "stored" entry
        // counts, so a refused set may not get as far as ending a save.
        EXPECT_EQ(options.log.isEmpty(), *c.refusal != '\0') << c.name << ": only an accepted set is stored";
    }
}

// Compares the complete log, so an extra, missing or moved write fails the test as well as a wrong
// value. Whoever adds an option to apply() has to add its entry here at the right place.
TEST_F(OptionsEditorTest, AcceptedValuesAreWrittenInOrder) {
    OptionValues values = valid();
    // The store has no language row, which counts as index 0, so 2 is a change and brings both the
    // ApplicationLanguage entry and the switch.
    values.languageIndex = 2;
    values.unitsIndex = 1;
    values.askMultiUploadDeviceQuestion = false;
    values.loadAndDeleteMeasurementsAutomatically = true;
    values.autoSyncClock = false;
    values.exportRRFiles = false;
    values.showMeasurementStartTimeWarning = false;
    values.showTooShortMeasurementWarning = true;
    values.mergingIndex = 1;
    // Half a day; 0.5 is exact in binary, so its text form is simply "0.5" despite the 17 digits
    // the store allows.
    values.mergeTimeLimit = 0.5;
    values.proxyAddress = QStringLiteral("proxy.example");
    values.proxyPort = QStringLiteral("3128");
    values.proxyUsername = QStringLiteral("joe");
    values.proxyPassword = QStringLiteral("s3cret");
    ASSERT_EQ(editor.apply(values), QString());
    // "stored" comes after the last key and "switch:2" after that: the language changes only once
    // the save has succeeded.
    EXPECT_EQ(options.log, (QStringList{
                               QStringLiteral("ApplicationLanguage=2"),
                               QStringLiteral("PersonalFileSystemRootDir=") + folder.path(),
                               QStringLiteral("MeasurementUnits=1"),
                               QStringLiteral("AskMultiUploadDeviceQuestion=FALSE"),
                               QStringLiteral("LoadAndDeleteMeasurementsAutomatically=TRUE"),
                               QStringLiteral("AutoSyncZizarUradClock=FALSE"),
                               QStringLiteral("ExportRRFiles=FALSE"),
                               QStringLiteral("ShowMeasurementStartTimeWarning=FALSE"),
                               QStringLiteral("ShowTooShortMeasurementWarning=TRUE"),
                               QStringLiteral("UseMergeTool=1"),
                               QStringLiteral("MergeToolTimeLimit=0.5"),
                               QStringLiteral("NewServiceEndpointURL=") + defaultEndpoint,
                               QStringLiteral("ProxyAddress=proxy.example"),
                               QStringLiteral("ProxyPort=3128"),
                               QStringLiteral("ProxyUsername=joe"),
                               QStringLiteral("ProxyPassword=s3cret"),
                               QStringLiteral("stored"),
                               QStringLiteral("switch:2"),
                           }));
}

// A save the store cannot keep is reported; the language stays, and the address counts as unchanged.
TEST_F(OptionsEditorTest, SaveTheStoreCannotKeepIsReportedAndChangesNothing) {
    // Puts one row in place before the failing save, so that the comparison with `before` also
    // shows an old value coming back: TRUE must survive the attempt to write FALSE.
    options.store(QStringLiteral("ExportRRFiles"), QStringLiteral("TRUE"));
    const auto before = options.rows;
    options.log.clear();
    options.storeFails = true;
    OptionValues values = valid();
    values.languageIndex = 2;
    values.exportRRFiles = false;
    values.serviceAddress = QStringLiteral("https://other.example/Tollmere");
    EXPECT_EQ(editor.apply(values), QString::fromLatin1(OptionsEditor::storeFailed));
    // The failing store puts the log back to its state at holdWrites(), which is empty here, and
    // then adds "stored". A switch would follow as a second entry.
    EXPECT_EQ(options.log, QStringList{QStringLiteral("stored")}) << "no language switch";
    EXPECT_EQ(options.rows, before);
    // The new address differs from the default, but it was not kept, so the flag must not be
    // raised.
    EXPECT_FALSE(editor.endpointChanged());

    // The same values are applied again to a store that works. The failed attempt must not have
    // made the editor believe that the language or the address is already in place.
    options.storeFails = false;
    EXPECT_EQ(editor.apply(values), QString());
    EXPECT_EQ(options.log.mid(options.log.size() - 2),
              (QStringList{QStringLiteral("stored"), QStringLiteral("switch:2")}));
    EXPECT_TRUE(editor.endpointChanged());
}

// Row "1" and index 1 are equal, so neither the write nor the switch may appear. The other keys
// may still be logged, which is why the entries are searched instead of expecting an empty log.
TEST_F(OptionsEditorTest, UnchangedLanguageIsNeitherSwitchedNorWritten) {
    options.store(QStringLiteral("ApplicationLanguage"), QStringLiteral("1"));
    options.log.clear();
    OptionValues values = valid();
    values.languageIndex = 1;
    ASSERT_EQ(editor.apply(values), QString());
    for (const QString& entry : options.log)
        EXPECT_FALSE(entry.startsWith(QLatin1String("switch")) ||
                     entry.startsWith(QLatin1String("ApplicationLanguage")))
            << entry.toStdString();
}

// With no row the current language is taken as index 0, so choosing 0 is no change and must not
// cause a switch.
TEST_F(OptionsEditorTest, NoStoredLanguageCountsAsFinnish) {
    OptionValues values = valid();
    values.languageIndex = 0;
    ASSERT_EQ(editor.apply(values), QString());
    EXPECT_FALSE(options.log.contains(QStringLiteral("switch:0")));
}

// Follows the flag through four saves. The default against an empty row is no change;
// other.example against the default is one; saving other.example again leaves the flag raised;
// after a reset, going back to the default is a change again, because the stored address is now
// other.example.
TEST_F(OptionsEditorTest, EndpointChangeIsJudgedAgainstTheStoredAddressOrTheDefault) {
    OptionValues values = valid();
    ASSERT_EQ(editor.apply(values), QString());
    EXPECT_FALSE(editor.endpointChanged()) << "the typed default equals the default of an empty row";

    values.serviceAddress = QStringLiteral("https://other.example/Tollmere");
    ASSERT_EQ(editor.apply(values), QString());
    EXPECT_TRUE(editor.endpointChanged());

    // A second apply in the same show (Apply, then OK) keeps the change known.
    values.exportRRFiles = false;
    // The address now equals the stored one, so this save alone would find no change; the flag
    // must come from the save before.
    ASSERT_EQ(editor.apply(values), QString());
    EXPECT_TRUE(editor.endpointChanged());

    // Without the reset the last expectation would hold anyway through the flag that is still
    // raised, and would prove nothing about the return to the default.
    editor.resetEndpointChanged();
    values.serviceAddress = defaultEndpoint; // restore default
    ASSERT_EQ(editor.apply(values), QString());
    EXPECT_TRUE(editor.endpointChanged());
}

// An empty store must give usable values, not only empty ones: the root folder comes from the
// callback and is created on disk, though no row is written for it.
TEST_F(OptionsEditorTest, LoadGivesTheDefaultsOfAnEmptyStoreAndMakesTheRootFolder) {
    const OptionValues loaded = editor.load();
    // The merge time limit is compared with a freshly constructed OptionValues, so the number is
    // kept in one place and not repeated here.
    const OptionValues defaults;
    EXPECT_EQ(loaded.languageIndex, 0);
    EXPECT_EQ(loaded.unitsIndex, 0);
    EXPECT_EQ(loaded.filesRootFolder, folder.filePath(QStringLiteral("Havelmoor Files")));
    EXPECT_TRUE(QDir(loaded.filesRootFolder).exists());
    EXPECT_FALSE(loaded.loadAndDeleteMeasurementsAutomatically);
    EXPECT_TRUE(loaded.autoSyncClock);
    EXPECT_TRUE(loaded.exportRRFiles);
    EXPECT_TRUE(loaded.showMeasurementStartTimeWarning);
    EXPECT_TRUE(loaded.showTooShortMeasurementWarning);
    EXPECT_TRUE(loaded.askMultiUploadDeviceQuestion);
    EXPECT_EQ(loaded.mergingIndex, 0);
    EXPECT_DOUBLE_EQ(loaded.mergeTimeLimit, defaults.mergeTimeLimit);
    EXPECT_EQ(loaded.serviceAddress, defaultEndpoint);
    EXPECT_TRUE(loaded.proxyAddress.isEmpty() && loaded.proxyPort.isEmpty() &&
                loaded.proxyUsername.isEmpty() && loaded.proxyPassword.isEmpty());
    EXPECT_TRUE(options.log.isEmpty()) << "loading writes nothing";
}

// The root folder lies two levels deep and neither level exists, so load() has to create the
// parent "mine" as well as "files".
TEST_F(OptionsEditorTest, LoadReadsTheStoredValuesAndMakesAMissingStoredRootFolder) {
    const QString root = folder.filePath(QStringLiteral("mine/files"));
    // Assigned directly to the rows, past store(), and replaces all of them. Each value differs
    // from what an empty store would give, so a key that load() failed to read would show up as
    // its default.
    options.rows = {{"ApplicationLanguage", "2"},
                    {"PersonalFileSystemRootDir", root},
                    {"MeasurementUnits", "1"},
                    {"UseMergeTool", "2"},
                    {"MergeToolTimeLimit", "0.25"},
                    {"ExportRRFiles", "FALSE"},
                    {"ProxyAddress", "proxy"},
                    {"ProxyPort", "8080"},
                    {"NewServiceEndpointURL", "https://127.0.0.1:9/Tollmere"}};
    const OptionValues loaded = editor.load();
    EXPECT_EQ(loaded.languageIndex, 2);
    EXPECT_EQ(loaded.filesRootFolder, root);
    EXPECT_TRUE(QDir(root).exists());
    EXPECT_EQ(loaded.unitsIndex, 1);
    EXPECT_EQ(loaded.mergingIndex, 2);
    EXPECT_DOUBLE_EQ(loaded.mergeTimeLimit, 0.25);
    EXPECT_FALSE(loaded.exportRRFiles);
    EXPECT_EQ(loaded.proxyAddress, QStringLiteral("proxy"));
    EXPECT_EQ(loaded.proxyPort, QStringLiteral("8080"));
    EXPECT_EQ(loaded.serviceAddress, QStringLiteral("https://127.0.0.1:9/Tollmere"));
}

// Covers the three verdicts on a chosen folder: exactly 150 characters are accepted, 151 are too
// long, and an empty or nonexistent path leaves the setting as it was.
TEST_F(OptionsEditorTest, ChosenFolderIsTakenUpTo150Characters) {
    using Choice = OptionsEditor::FolderChoice;
    const QString base = folder.path() + u'/';
    // Pads the temporary path to the exact length, slash included: with a base of 20 characters,
    // 130 letters give 150 and 131 give 151. The base must be shorter than 150 characters for this
    // to work.
    const QString exact = base + QString(150 - base.size(), u'a');
    const QString tooLong = base + QString(151 - base.size(), u'b');
    // Both folders must really exist, since a missing one is judged Unchanged and the length limit
    // would not be tested.
    ASSERT_TRUE(QDir().mkpath(exact));
    ASSERT_TRUE(QDir().mkpath(tooLong));
    EXPECT_EQ(OptionsEditor::judgeChosenFolder(exact), Choice::Accepted);
    EXPECT_EQ(OptionsEditor::judgeChosenFolder(tooLong), Choice::TooLong);
    EXPECT_EQ(OptionsEditor::judgeChosenFolder(QString()), Choice::Unchanged) << "cancelled";
    EXPECT_EQ(OptionsEditor::judgeChosenFolder(base + QStringLiteral("missing")), Choice::Unchanged);
}

} // namespace

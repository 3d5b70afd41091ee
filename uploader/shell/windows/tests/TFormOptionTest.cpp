#include "shell/windows/TFormOption.h"

#include "RecordingOptions.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/RadioGroup.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/controls/THVMTimePicker.h"
#include "shell/options/DBApi.h"
#include "shell/options/OptionsDatabase.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/Languages.h"
#include "testsupport/OptionsDatabaseFixture.h"
#include "testsupport/SecretStores.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Clicks the button instead of setting the group's index, so the form reacts as it does to a user.
// The index counts from 0 in the order of the child buttons and must exist:
// pick(form.RadioGroupLanguage, 2) selects Swedish, the third item.
void pick(vcl::RadioGroup* group, int index) {
    group->findChildren<QRadioButton*>().at(index)->click();
}

// Answers message boxes in order and the folder dialog with a prepared choice.
class OptionPrompts : public MessageBoxScript {
public:
    // Notes the folder the dialog was asked to start from, then returns the prepared choice. An
    // empty folderChoice still comes back as an optional that holds a value, an empty string, and
    // the browse test uses that as a cancelled dialog.
    std::optional<QString> chooseFolder(const vcl::FolderRequest& request) override {
        askedFrom = request.folder;
        return folderChoice;
    }
    QString folderChoice;
    QString askedFrom;
};

class OptionWindowTest : public ::testing::Test {
protected:
    // The form is a member and so already constructed when this runs. The captions are therefore
    // refreshed after English is chosen, and both happen before the form is shown.
    void SetUp() override {
        testsupport::useEnglishTexts();
        ASSERT_TRUE(folder.isValid());
        // Seeded before show(), because tests compare the root folder field with folder.path().
        options.rows[QStringLiteral("PersonalFileSystemRootDir")] = folder.path();
        localizationHandler().updateAllCaptions();
        form.setOptions(options);
        form.show();
        // Drops whatever was logged during setup and loading, so that an empty log in a test
        // speaks for that test's own clicks.
        options.log.clear();
    }
    // The localization handler is shared beyond this fixture and one test switches it to Swedish.
    // Putting English back keeps the tests independent of the order they run in.
    void TearDown() override {
        form.close();
        localizationHandler().setLanguage(TLocalizationHandler::englishSlot);
        localizationHandler().updateAllCaptions();
    }

    // Members are destroyed in reverse order: the form goes first, while the prompts, the options
    // and the folder it worked with still exist. Keep the form last.
    QTemporaryDir folder;
    RecordingOptions options;
    OptionPrompts prompts;
    vcl::ScopedPrompts answering{prompts};
    TFormOption form;
};

TEST_F(OptionWindowTest, ShowLoadsTheOptionsInEnglishWithApplyDisabled) {
    EXPECT_EQ(form.windowTitle(), localizedText("form_options_text1"));
    EXPECT_EQ(form.TabSheetGeneral->caption(), QStringLiteral("General"));
    EXPECT_EQ(form.RadioGroupLanguage->items(),
              (QStringList{QStringLiteral("Finnish"), QStringLiteral("English"), QStringLiteral("Swedish")}));
    // Index 0 is the Finnish entry although the texts on screen are English, so the selection does
    // not simply mirror the language in use.
    EXPECT_EQ(form.RadioGroupLanguage->itemIndex(), 0);
    EXPECT_EQ(form.RadioGroupMerging->itemIndex(), 0);
    EXPECT_EQ(form.RGMeasurementUnit->itemIndex(), 0);
    EXPECT_EQ(form.EditProfileFilesRootFolder->text(), folder.path());
    EXPECT_FALSE(form.EditProfileFilesRootFolder->isEnabled());
    EXPECT_EQ(form.EditPrimaryServerAddress->text(), TCommon::getDefaultServiceEndpoint());
    // Time() is a fraction of a day, so multiplying by 86,400 gives seconds. The expected 300 is
    // five minutes.
    EXPECT_EQ(form.TimePickerMergeTimeLimit->Time() * 86400, 300);
    EXPECT_TRUE(form.CheckBoxConfirmDeviceConnection->isChecked());
    EXPECT_FALSE(form.ButtonApply->isEnabled());
    EXPECT_EQ(form.EditProxyPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.EditProxyPort->maxLength(), 5);
}

// One bad value holds back the whole set: the proxy address is acceptable by itself, but with the
// port 80a not even the address is written.
TEST_F(OptionWindowTest, RefusedSetShowsItsWarningAndStoresNothing) {
    form.EditProxyAddress->setText(QStringLiteral("proxy.example"));
    form.EditProxyPort->setText(QStringLiteral("80a")); // pasted past the digit filter
    ASSERT_TRUE(form.ButtonApply->isEnabled());
    form.ButtonApply->click();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].lines, QStringList{localizedText("form_options_text31")});
    EXPECT_EQ(prompts.shown()[0].title, localizedText("form_options_text1"));
    EXPECT_EQ(prompts.shown()[0].icon, DialogIcon::Warning);
    EXPECT_EQ(prompts.shown()[0].buttons, DialogButtons::Ok);
    EXPECT_TRUE(options.log.isEmpty());
    // The edits are still unsaved after the refusal, so Apply has to stay usable for another try.
    EXPECT_TRUE(form.ButtonApply->isEnabled());

    form.ButtonOK->click();
    EXPECT_TRUE(form.isVisible()) << "OK with a refused set keeps the dialog open";
    EXPECT_TRUE(options.log.isEmpty());
}

TEST_F(OptionWindowTest, OkWithoutChangesWritesNothing) {
    form.ButtonOK->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(options.log.isEmpty());
}

TEST_F(OptionWindowTest, ApplyThenCancelKeepsWhatApplyStored) {
    form.CheckBoxExportMeasurements->click();
    form.ButtonApply->click();
    EXPECT_FALSE(form.ButtonApply->isEnabled());
    // The box was checked after loading, so one click clears it, and the value is stored as the
    // text FALSE.
    EXPECT_EQ(options.rows[QStringLiteral("ExportRRFiles")], QStringLiteral("FALSE"));
    // A copy of the log as Apply left it. Comparing the whole log after Cancel shows both that the
    // applied write stays and that the second toggle added nothing.
    const QStringList applied = options.log;

    form.CheckBoxAutoSendLogs->click();
    form.ButtonCancel->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(options.log, applied);
}

// Relabelling touches the texts of the radio groups, which could reset their selection. The test
// picks indexes other than 0, since a reset to the first item would otherwise go unnoticed.
TEST_F(OptionWindowTest, AnotherLanguageRelabelsAtOnceAndKeepsTheSelections) {
    pick(form.RGMeasurementUnit, 1);
    pick(form.RadioGroupMerging, 2);
    pick(form.RadioGroupLanguage, 2);
    form.ButtonApply->click();
    EXPECT_EQ(localizationHandler().getLanguage(), TLocalizationHandler::swedishSlot);
    // The row holds the picked index as text, so Swedish, the third item, becomes "2".
    EXPECT_EQ(options.rows[QStringLiteral("ApplicationLanguage")], QStringLiteral("2"));
    EXPECT_EQ(form.TabSheetGeneral->caption(), QStringLiteral("Allmänt"));
    EXPECT_EQ(form.ButtonCancel->text(), QStringLiteral("Avbryt"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Alternativ"));
    EXPECT_EQ(form.RadioGroupLanguage->title(), QStringLiteral("Välj språk"));
    EXPECT_EQ(form.RadioGroupLanguage->itemIndex(), 2);
    EXPECT_EQ(form.RGMeasurementUnit->itemIndex(), 1);
    EXPECT_EQ(form.RadioGroupMerging->itemIndex(), 2);
}

TEST_F(OptionWindowTest, RestoreDefaultIsAnEndpointChangeAgainstAnotherStoredAddress) {
    // SetUp has already shown the form with the earlier rows, so it must be closed and shown again
    // to load this address.
    options.rows[QStringLiteral("NewServiceEndpointURL")] = QStringLiteral("https://old.example/Tollmere");
    form.close();
    form.show();
    // Loading an address that differs from the default does not count as a change.
    EXPECT_FALSE(form.endpointChanged);
    form.ButtonRestoreDefaultEndpoint->click();
    EXPECT_EQ(form.EditPrimaryServerAddress->text(), TCommon::getDefaultServiceEndpoint());
    ASSERT_TRUE(form.ButtonApply->isEnabled());
    form.ButtonOK->click();
    // The flag can still be read after the dialog has closed. Since the next show() resets it, a
    // caller has to read it in between.
    EXPECT_TRUE(form.endpointChanged);
    EXPECT_EQ(options.rows[QStringLiteral("NewServiceEndpointURL")], TCommon::getDefaultServiceEndpoint());

    form.show();
    EXPECT_FALSE(form.endpointChanged) << "every show starts unchanged";
}

TEST_F(OptionWindowTest, BrowseTakesAFolderOfAtMost150Characters) {
    const QString chosen = folder.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    prompts.folderChoice = chosen;
    form.HVMButtonBrowseForProfileFilesRootFolder->click();
    EXPECT_EQ(prompts.askedFrom, folder.path());
    EXPECT_EQ(form.EditProfileFilesRootFolder->text(), chosen);
    EXPECT_TRUE(form.ButtonApply->isEnabled());

    // The name is padded so that the full path has 151 characters, one above the limit. With a
    // base of 31 characters, slash included, 120 x's are added. The base itself must not be longer
    // than 151.
    const QString base = folder.path() + u'/';
    const QString tooLong = base + QString(151 - base.size(), u'x');
    // The folder really exists, so its length is what gets it refused and not a missing directory.
    ASSERT_TRUE(QDir().mkpath(tooLong));
    prompts.folderChoice = tooLong;
    form.HVMButtonBrowseForProfileFilesRootFolder->click();
    // A count of one also shows that the earlier, shorter choice raised no message.
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].lines, QStringList{localizedText("gen_too_long_path")});
    EXPECT_EQ(form.EditProfileFilesRootFolder->text(), chosen);

    prompts.folderChoice.clear(); // cancelled
    form.HVMButtonBrowseForProfileFilesRootFolder->click();
    EXPECT_EQ(form.EditProfileFilesRootFolder->text(), chosen);
}

// The label is a separate widget from the check box, so the form has to pass the click on. The
// toggle must count as an edit too, which is why Apply is checked.
TEST_F(OptionWindowTest, ClickOnTheConfirmationLabelTogglesItsCheckBox) {
    ASSERT_TRUE(form.CheckBoxConfirmDeviceConnection->isChecked());
    QTest::mouseClick(form.LabelConfirmDeviceConnection, Qt::LeftButton);
    EXPECT_FALSE(form.CheckBoxConfirmDeviceConnection->isChecked());
    EXPECT_TRUE(form.ButtonApply->isEnabled());
}

TEST(OptionWindowStore, ProxyPasswordGoesToTheSecretStoreAndNotToTheTable) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Data/havelmoor.ib"));
    createOptionsDatabase(path);
    // The test keeps its own shared pointer, so it can look into the keyring after the form has
    // saved through the database object.
    auto secrets = std::make_shared<testsupport::MemoryKeyring>();
    DBApi db;
    db.setSecretStore(secrets);
    db.open(path);
    db.setString(QStringLiteral("PersonalFileSystemRootDir"), folder.path());
    DBApiOptions options(db);
    TFormOption form;
    form.setOptions(options);
    form.show();
    form.EditProxyAddress->setText(QStringLiteral("proxy.example"));
    form.EditProxyPort->setText(QStringLiteral("3128"));
    form.EditProxyPassword->setText(QStringLiteral("pässword"));
    form.ButtonOK->click();
    EXPECT_EQ(secrets->secrets[QStringLiteral("ProxyPassword")], QStringLiteral("pässword"));
    // With a fresh, empty keyring the password could now come from nowhere but the table. Getting
    // the fallback text back shows that no copy was left there, while the port shows that the same
    // save did reach the table.
    db.setSecretStore(std::make_shared<testsupport::MemoryKeyring>()); // what the table itself holds
    EXPECT_EQ(db.getString(QStringLiteral("ProxyPassword"), QStringLiteral("<none>")),
              QStringLiteral("<none>"));
    EXPECT_EQ(db.getString(QStringLiteral("ProxyPort"), QString()), QStringLiteral("3128"));
    db.close();
}

// The window over a real options database, with a second connection that looks at its rows.
class OptionWindowSaveTest : public testsupport::OptionsDatabaseFixture {
protected:
    // The base class goes first because it provides the path and the folder used here. With
    // NoKeyring the password ends up in the table, where the first test below looks for it; the
    // second test replaces the store.
    void SetUp() override {
        testsupport::OptionsDatabaseFixture::SetUp();
        db.setSecretStore(std::make_shared<testsupport::NoKeyring>());
        db.open(path);
        db.setString(QStringLiteral("PersonalFileSystemRootDir"), folder.path());
    }
    void TearDown() override { db.close(); }

    // Shows the window, lets edit change it and clicks OK; whether the window closed.
    bool save(const std::function<void(TFormOption&)>& edit) {
        // A new form for each save, so nothing typed in an earlier attempt carries over.
        TFormOption form;
        form.setOptions(options);
        form.show();
        // The edit runs after show(), since loading the fields would overwrite values set earlier.
        edit(form);
        form.ButtonOK->click();
        return !form.isVisible();
    }

    // Collects the boxes that match the store failure in text, title and icon. A matching box has
    // exactly one line, so the size of the list is the number of failures. Boxes pile up over a
    // test, so repeated saves have to compare the count before and after.
    QStringList storeFailures() const {
        QStringList found;
        for (const auto& box : prompts.shown())
            if (box.lines == QStringList{localizedText(OptionsEditor::storeFailed)} &&
                box.title == localizedText("form_options_text1") && box.icon == DialogIcon::Error)
                found << box.lines;
        return found;
    }

    OptionPrompts prompts;
    vcl::ScopedPrompts answering{prompts};
    DBApi db;
    // Built from db, so it has to be declared after it.
    DBApiOptions options{db};
};

TEST_F(OptionWindowSaveTest, OneOkStoresAllOfItsKeysOrNone) {
    EXPECT_TRUE(save([](TFormOption& form) { form.EditProxyUsername->setText(QStringLiteral("joe")); }));
    // A snapshot with joe as the user name. The failed save below must leave the rows exactly like
    // this.
    const auto before = rows();
    ASSERT_EQ(before.at("ProxyUsername"), "joe");

    // Builds an edit that changes five settings at once. The two saves differ in the password
    // alone, so when the second one succeeds, the password was what stopped the first.
    const auto editSeveral = [](const QString& password) {
        return [password](TFormOption& form) {
            pick(form.RGMeasurementUnit, 1);
            form.EditProxyAddress->setText(QStringLiteral("proxy.example"));
            form.EditProxyPort->setText(QStringLiteral("3128"));
            form.EditProxyUsername->setText(QStringLiteral("ann"));
            form.EditProxyPassword->setText(password);
        };
    };
    // Longer than its column: the last key of the save cannot be stored. The user is told, and
    // the dialog stays open with what was typed.
    EXPECT_FALSE(save(editSeveral(QString(9000, QChar(u'x')))));
    EXPECT_EQ(storeFailures().size(), 1);
    // The unit, address, port and user name were acceptable, yet none of them may remain once the
    // password fails: the user name is still joe, not ann.
    EXPECT_EQ(rows(), before);

    EXPECT_TRUE(save(editSeveral(QStringLiteral("s3cret"))));
    // Still the one box from the failed attempt, so the successful save raised none.
    EXPECT_EQ(prompts.shown().size(), 1u);
    const auto after = rows();
    EXPECT_EQ(after.at("MeasurementUnits"), "1");
    EXPECT_EQ(after.at("ProxyUsername"), "ann");
    EXPECT_EQ(after.at("ProxyPassword"), "s3cret");
}

// A secret store that keeps at most 1,280 characters, as the Credential Manager does: the field
// takes no more, a password up to it is kept, and one the store refuses is shown with the dialog
// left open and every option as it was.
TEST_F(OptionWindowSaveTest, ProxyPasswordFieldHoldsWhatTheSecretStoreKeeps) {
    auto keyring = std::make_shared<testsupport::MemoryKeyring>();
    keyring->limit = 1280;
    db.setSecretStore(keyring);
    const QString proxyPassword = QStringLiteral("ProxyPassword");
    // The cases share one keyring and one database and depend on their order. The failing case
    // expects the 1,280 r's that the case before it stored, so moving or removing a case changes
    // what the next one finds.
    const struct {
        const char* name;
        QString typed;
        std::function<void(testsupport::MemoryKeyring&)> keyringState;
        QString kept; // what the store holds afterwards
        bool closed;
    } cases[] = {
        {"257 characters", QString(257, u'p'), [](auto&) {}, QString(257, u'p'), true},
        {"1,280 characters", QString(1280, u'q'), [](auto&) {}, QString(1280, u'q'), true},
        {"1,281 typed, the field keeps 1,280", QString(1280, u'r') + u's', [](auto&) {}, QString(1280, u'r'),
         true},
        {"store fails", QStringLiteral("lost"), [](auto& k) { k.writesFail = true; }, QString(1280, u'r'),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.keyringState(*keyring);
        const auto before = rows();
        const qsizetype failuresBefore = storeFailures().size();
        const bool closed = save([&c](TFormOption& form) {
            EXPECT_EQ(form.EditProxyPassword->maxLength(), 1280);
            // The successful saves store unit 1, so picking 0 in the failing case is a real
            // change. Without it, the unchanged rows would not show that the other options were
            // held back as well.
            pick(form.RGMeasurementUnit, c.closed ? 1 : 0);
            // setText() cuts the text at maxLength. Of the 1,281 characters in the third case the
            // final s is lost, and the 1,280 r's remain.
            form.EditProxyPassword->setText(c.typed);
        });
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(storeFailures().size() - failuresBefore, c.closed ? 0 : 1);
        EXPECT_EQ(keyring->secrets.value(proxyPassword), c.kept);
        // Read through the database object too, so a failed write must leave the earlier password
        // in use.
        EXPECT_EQ(db.getString(proxyPassword, {}), c.kept);
        if (!c.closed) {
            EXPECT_EQ(rows(), before);
        }
        // Holds after success and failure alike: a password the keyring refuses must not land in
        // the table instead.
        EXPECT_EQ(rows().count("ProxyPassword"), 0u);
    }
}

} // namespace

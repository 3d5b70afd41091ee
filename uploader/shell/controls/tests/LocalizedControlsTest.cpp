/*
 * Checks how the localized controls take captions and hints from a lookup function, and how each
 * class keeps track of its live instances. The fixture binds static hooks of the classes to a
 * small text table, and the tests create controls, change identifiers or the language, and call
 * the refresh functions. Nothing follows a change by itself: each test refreshes before it looks
 * at the result. Hooks and instance lists are shared by the whole process, so every test has to
 * leave them as it found them.
 */
#include "shell/controls/LocalizedControls.h"

#include "shell/controls/TImageButton.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

namespace {

// label_text reads the same in English and Swedish; only its Finnish text shows that the language
// was switched. The last row has no line break, and no_such_text is left out for the tests of
// failed lookups.
const QByteArray table = "Identifier;Finnish;English;Swedish;\r\n"
                         "form_main_menu_options;Asetukset;Options;Alternativ;\r\n"
                         "label_text;Teksti;Text;Text;\r\n"
                         "label_hint;Vihje;Hint;Tips;\r\n"
                         "label_other;Muu;Other;Annan;";

// Binds every class of the family to a small table of its own, English current.
class LocalizedControls : public testing::Test {
protected:
    // The lookup captures this fixture and asks its handler on every call, so a later setLanguage
    // takes effect without binding again.
    LocalizedControls() : handler(table) {
        const LocalizedLookup lookup = [this](const QString& id, QString& text) {
            handler.lookupText(id, text);
        };
        bindLocalizedControls(lookup);
        // The edit and the image button get their hooks separately, here and in the destructor.
        THVMEdit::LocalizedGetText = lookup;
        TImageButton::LocalizedGetText = lookup;
    }
    ~LocalizedControls() override {
        // The static hooks outlive the fixture and point into it, so they are emptied before the
        // handler is destroyed.
        bindLocalizedControls({});
        THVMEdit::LocalizedGetText = {};
        TImageButton::LocalizedGetText = {};
    }
    TLocalizationHandler handler;
};

// An empty or unknown identifier clears the caption, even one set by hand. Hints behave
// differently: a failed lookup leaves them alone.
TEST_F(LocalizedControls, CaptionsFollowTheirIdentifiers) {
    THVMLabel known(nullptr, QStringLiteral("label_text"));
    THVMLabel empty;
    empty.setText(QStringLiteral("design-time caption"));
    THVMLabel unknown(nullptr, QStringLiteral("no_such_text"));
    unknown.setText(QStringLiteral("design-time caption"));
    THVMLabel::updateCaptions();
    EXPECT_EQ(known.text(), QStringLiteral("Text"));
    EXPECT_EQ(empty.text(), QString());
    EXPECT_EQ(unknown.text(), QString());

    // Refreshes a single control after both its language and its identifier have changed; the
    // expected text is right only if both are read anew.
    handler.setLanguage(TLocalizationHandler::finnishSlot);
    known.TextIdentifier = QStringLiteral("label_other");
    known.updateCaption();
    EXPECT_EQ(known.text(), QStringLiteral("Muu"));
}

// The dots are added after the lookup, so an item without an identifier shows the dots alone.
TEST_F(LocalizedControls, MenuItemsAddDotsOnRequest) {
    QMenu menu;
    THVMMenuItem options(&menu, QStringLiteral("form_main_menu_options"));
    options.AddDotsToCaption = true;
    THVMMenuItem dotsOnly(&menu);
    dotsOnly.AddDotsToCaption = true;
    THVMMenuItem plain(&menu, QStringLiteral("form_main_menu_options"));
    THVMMenuItem::updateCaptions();
    EXPECT_EQ(options.text(), QStringLiteral("Options..."));
    EXPECT_EQ(dotsOnly.text(), QStringLiteral("..."));
    EXPECT_EQ(plain.text(), QStringLiteral("Options"));
}

// A button without a hint identifier keeps its designed hint, and showHint stays off; a hint found
// by lookup turns it on and becomes the Qt tool tip as well.
TEST_F(LocalizedControls, HintsAreReplacedOnlyByNonEmptyLookups) {
    THVMButton designed(nullptr, QStringLiteral("label_text"));
    designed.setHint(QStringLiteral("design-time hint"));
    THVMButton looked(nullptr, QStringLiteral("label_text"));
    looked.ToolTipTextIdentifier = QStringLiteral("label_hint");
    THVMButton::updateCaptions();
    EXPECT_EQ(designed.hint(), QStringLiteral("design-time hint"));
    EXPECT_FALSE(designed.showHint());
    EXPECT_EQ(looked.hint(), QStringLiteral("Hint"));
    EXPECT_TRUE(looked.showHint());
    EXPECT_EQ(looked.toolTip(), QStringLiteral("Hint"));

    // This lookup finds nothing, so the hint from the previous refresh remains instead of being
    // cleared.
    looked.ToolTipTextIdentifier = QStringLiteral("no_such_text");
    looked.updateCaption();
    EXPECT_EQ(looked.hint(), QStringLiteral("Hint"));

    // An edit box refreshes only its hint; what the user has typed must survive a change of
    // language.
    THVMEdit edit;
    edit.setText(QStringLiteral("typed"));
    edit.ToolTipTextIdentifier = QStringLiteral("label_hint");
    THVMEdit::updateHints();
    EXPECT_EQ(edit.hint(), QStringLiteral("Hint"));
    EXPECT_EQ(edit.text(), QStringLiteral("typed"));

    QMenu menu;
    THVMMenuItem item(&menu, QStringLiteral("label_text"));
    item.ToolTipTextIdentifier = QStringLiteral("label_hint");
    // A menu item passes its hint on as the status tip too.
    item.updateCaption();
    EXPECT_EQ(item.hint(), QStringLiteral("Hint"));
    EXPECT_EQ(item.statusTip(), QStringLiteral("Hint"));
}

// With no hook at all the caption is kept, unlike with a bound hook that does not know the
// identifier, which clears it.
TEST_F(LocalizedControls, UnboundHookChangesNothing) {
    THVMCheckBox box(nullptr, QStringLiteral("label_text"));
    box.setText(QStringLiteral("kept"));
    box.ToolTipTextIdentifier = QStringLiteral("label_hint");
    THVMCheckBox::LocalizedGetText = {};
    box.updateCaption();
    EXPECT_EQ(box.text(), QStringLiteral("kept"));
    EXPECT_EQ(box.hint(), QString());

    TImageButton button;
    button.ToolTipTextIdentifier = QStringLiteral("label_hint");
    TImageButton::LocalizedGetText = {};
    button.updateHint();
    EXPECT_EQ(button.hint(), QString());
}

// The lists hold instances in order of creation, and destroying one closes the gap without
// reordering the rest. The test starts from an empty list, so labels of earlier tests must be gone
// by then.
TEST_F(LocalizedControls, LiveInstanceListsFollowCreationAndDestruction) {
    EXPECT_TRUE(THVMLabel::allTHVMLabels().empty());
    THVMLabel::updateCaptions(); // no instances: nothing happens
    auto first = std::make_unique<THVMLabel>(nullptr, QStringLiteral("label_text"));
    THVMLabel second(nullptr, QStringLiteral("label_other"));
    THVMLabel third(nullptr, QStringLiteral("label_text"));
    EXPECT_EQ(THVMLabel::allTHVMLabels(), (std::vector<THVMLabel*>{first.get(), &second, &third}));
    first.reset();
    EXPECT_EQ(THVMLabel::allTHVMLabels(), (std::vector<THVMLabel*>{&second, &third}));
    // Refreshing after a label was destroyed shows that the list no longer leads to it.
    THVMLabel::updateCaptions();
    EXPECT_EQ(second.text(), QStringLiteral("Other"));
}

// The refresh finds controls through the instance lists and not through visible windows, so a
// window that was never shown is updated as well.
TEST_F(LocalizedControls, RefreshReachesHiddenWindowsAndEveryClass) {
    QWidget hidden;
    auto* label = new THVMLabel(&hidden, QStringLiteral("label_text"));
    auto* button = new THVMButton(&hidden, QStringLiteral("label_text"));
    auto* bitButton = new THVMBitBtn(&hidden, QStringLiteral("label_text"));
    auto* check = new THVMCheckBox(&hidden, QStringLiteral("label_text"));
    auto* radio = new THVMRadioButton(&hidden, QStringLiteral("label_text"));
    auto* group = new THVMGroupBox(&hidden, QStringLiteral("label_text"));
    auto* speed = new THVMSpeedButton(&hidden, QStringLiteral("label_text"));
    auto* pages = new vcl::PageControl(&hidden);
    auto* sheet = new THVMTabSheet(pages, QStringLiteral("label_text"));
    auto* item = new THVMMenuItem(&hidden, QStringLiteral("label_text"));
    // Connects the handler to the real refresh function, so that updateAllCaptions runs the path
    // from the handler to every control.
    handler.setCaptionRefresher(&updateLocalizedCaptions);
    handler.setLanguage(TLocalizationHandler::swedishSlot);
    handler.updateAllCaptions();
    EXPECT_FALSE(hidden.isVisible());
    for (const QString& caption :
         {label->text(), button->text(), bitButton->text(), check->text(), radio->text(), group->title(),
          speed->text(), pages->tabText(0), sheet->caption(), item->text()})
        EXPECT_EQ(caption, QStringLiteral("Text"));
    // Finnish is the language whose text differs, so this proves that a second switch replaces
    // captions already set.
    handler.setLanguage(TLocalizationHandler::finnishSlot);
    handler.updateAllCaptions();
    EXPECT_EQ(label->text(), QStringLiteral("Teksti"));
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Teksti"));
    handler.setCaptionRefresher({});
}

// The search climbs from control over panel to window. A widget without a parent is its own root,
// and null gives null.
TEST(CaptionUniquer, RootParent) {
    QWidget window;
    auto* panel = new QWidget(&window);
    auto* control = new QWidget(panel);
    QWidget alone;
    EXPECT_EQ(getRootParent(control), &window);
    EXPECT_EQ(getRootParent(&alone), &alone);
    EXPECT_EQ(getRootParent(nullptr), nullptr);
}

} // namespace

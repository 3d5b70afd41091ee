// Pictures of the person windows in each language for reviewers, and the check that no text is
// clipped: the user selection with a list, the add-person dialog in both units, the group
// continuation question.
#include "accounts/people/TFormAddHealthUser.h"
#include "accounts/people/TFormProjectGroupPreparation.h"
#include "accounts/people/TFormUserSelection.h"
#include "accounts/people/ThreadedPeopleServices.h"
#include "platform/vcl/Cursor.h"
#include "testsupport/Languages.h"
#include "testsupport/LoopbackService.h"
#include "testsupport/TextFit.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"
#include "webservice/ThreadedWSApi.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Checks the fit before saving; the label joins picture name and language code, so a clipped text
// can be traced to one window in one language.
void picture(QWidget& window, const char* name, const testsupport::Language& language) {
    testsupport::expectNoClippedText(window, QStringLiteral("%1 (%2)").arg(name, language.code));
    testsupport::saveScreenshot(window, QString::fromLatin1(name), language.code);
}

TEST(PeopleScreenshots, WindowsInEachLanguage) {
    testsupport::LoopbackService loop(true);
    ThreadedWSApi front(loop.api);
    // Initialized before the services built on it are used and finalized after the last window has
    // closed. The loopback service is declared first and therefore outlives it.
    front.initialize();
    ThreadedPeopleServices services(front);
    int units = 0;
    TFormAddHealthUser addPerson;
    // Today is fixed at 14 June 2024 so that the pictures do not change from day to day. The units
    // are captured by reference: the loop below switches the dialog by assigning to them before
    // the next show.
    addPerson.setEnvironment(
        {&services, [] { return TDateTime::encode(2024, 6, 14); }, [&] { return units; }});
    TFormUserSelection selection;
    selection.setEnvironment({&services,
                              [](const User& user) {
                                  return user.firstName.value_or(QString()) + u' ' +
                                         user.lastName.value_or(QString());
                              },
                              &addPerson});
    TFormProjectGroupPreparation group;
    group.preparedCount = 7;
    group.groupSize = 12;

    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        // Switched while the three windows are closed, so each show that follows is pictured in
        // the new language.
        testsupport::useLanguage(language.slot);
        selection.show();
        // Showing the selection starts a search that ends later; without this wait the picture
        // could catch the window before its list is there.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !selection.searching(); }));
        picture(selection, "people-user-selection", language);
        selection.close();
        for (int option : {0, 1}) {
            units = option;
            addPerson.show();
            addPerson.EditFirstname->setText(QStringLiteral("Åsa"));
            picture(addPerson, option == 0 ? "people-add-person-metric" : "people-add-person-imperial",
                    language);
            addPerson.close();
        }
        group.show();
        picture(group, "people-group-continuation", language);
        group.close();
    }
    // Texts and cursor are shared by the whole process, so both are put back for tests that run
    // afterwards.
    testsupport::useEnglishTexts();
    front.finalize();
    vcl::setScreenCursor(Qt::ArrowCursor);
}

} // namespace

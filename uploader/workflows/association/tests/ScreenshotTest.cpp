/*
 * Shows three association windows with fixed data in each test language, checks that their texts
 * fit and saves a picture of each. Every round follows the same order: switch the language, show
 * the window, wait until it is exposed, check, save, close. One window object serves all languages
 * of a test, so the rounds also cover showing it again after a change of language.
 */
#include "AssociationFixture.h"
#include "platform/vcl/StringGrid.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/TextFit.h"
#include "testsupport/Windows.h"
#include "workflows/association/TFormAssessmentSelection.h"
#include "workflows/association/TFormMeasurementAssociation.h"

#include <QTest>

namespace {

// Pictures of the assessment and association windows in each language for reviewers, each checked
// for texts that do not fit.
class AssociationScreenshots : public LoopbackAssociation {};

TEST_F(AssociationScreenshots, UploadAssociation) {
    TFormUploadAssociation dialog;
    dialog.personName = QStringLiteral("Anna Äijälä (AA-1)");
    // The fields are filled by hand and the window is shown directly, so no reservation check runs
    // here.
    dialog.assessmentId = 100;
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        dialog.show();
        // Checking or saving before the window is exposed could catch it before it has been laid
        // out and painted.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        testsupport::expectNoClippedText(dialog, QString::fromLatin1(language.code));
        testsupport::saveScreenshot(dialog, QStringLiteral("upload-association"), language.code);
        dialog.close();
    }
}

TEST_F(AssociationScreenshots, AssessmentSelection) {
    Assessment first;
    first.assessmentId = 102;
    first.status = QStringLiteral("None");
    first.authorId = 20;
    first.assistantId = 21;
    first.measurementsFrom = TDateTime::encode(2024, 3, 1);
    first.measurementsTo = TDateTime::encode(2024, 3, 15);
    // The copy keeps the persons and dates, so the two rows differ in id and status alone.
    Assessment second = first;
    second.assessmentId = 103;
    second.status = QStringLiteral("Some");
    // The list points at local objects. They are declared before the dialog and therefore outlive
    // it.
    std::vector<Assessment*> list{&first, &second};
    TFormAssessmentSelection dialog;
    dialog.setServices(&services);
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        dialog.assessments = &list;
        // The text is looked up again in each round, because a text set earlier would stay in the
        // previous language.
        dialog.LabelInfo->setText(localizedText("form_measurement_association_text2"));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The names of the personnel load after the window opens; a picture taken before that
        // would lack them.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !dialog.loadingPersonnel(); }));
        dialog.AsgAssessments->clickCheckBox(0, 1);
        testsupport::expectNoClippedText(dialog, QString::fromLatin1(language.code));
        testsupport::saveScreenshot(dialog, QStringLiteral("assessment-selection"), language.code);
        dialog.close();
    }
}

TEST_F(AssociationScreenshots, MeasurementAssociation) {
    TFormMeasurementAssociation dialog;
    // Durations are in milliseconds: 3600000 is one hour, and 86000000 is 23 h 53 min 20 s, just
    // under a full day.
    auto measurement = [](std::int64_t id, int day, std::int64_t duration) {
        RriHeader header;
        header.measurementId = id;
        header.startTime = TDateTime::encode(2024, 3, day, 8, 30, 0);
        header.dataSum = duration;
        return header;
    };
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        dialog.setAssessment(100);
        // Filled after the language switch, so that texts made while filling come out in the
        // language of this round.
        dialog.setMeasurements({measurement(1, 4, 3600000), measurement(2, 5, 86000000)},
                               {measurement(3, 1, 7200000)});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        testsupport::expectNoClippedText(dialog, QString::fromLatin1(language.code));
        testsupport::saveScreenshot(dialog, QStringLiteral("measurement-association"), language.code);
        dialog.close();
    }
}

} // namespace

/*
 * Walks the upload sequence once per language, saving a picture of each captured window and
 * checking its texts. Handlers in `prompts` take the pictures while the sequence waits on a window
 * or box. Since the fixture is built once for all languages, each pass first resets the service
 * data, recorders, prompts and finish count, and ends by closing the window.
 */
#include "UploadJourney.h"
#include "testsupport/TextFit.h"

namespace {

// Pictures of the first cycle's windows, the questions of a later cycle, the list after two
// uploads and the note that nothing was erased, in each language, each checked for texts that do
// not fit.
class UploadScreenshots : public UploadJourney {
protected:
    void capture(QWidget& window, const char* name, const testsupport::Language& language) {
        // Boxes arrive here from `answerModal` before they are answered, so they may not be on
        // screen yet.
        if (!window.isVisible())
            window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        testsupport::expectNoClippedText(window,
                                         QString::fromLatin1(name) + u' ' + QLatin1String(language.code));
        testsupport::saveScreenshot(window, QString::fromLatin1(name), language.code);
    }
};

TEST_F(UploadScreenshots, FirstCycleQuestionsAndTheListAfterTwoUploads) {
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        seedService();
        // Must follow `seedService`, which replaces the whole data set. The assessment gives
        // person 13 something to be asked about in the later cycle.
        loop.service.withData([](analysis::ServiceData& data) {
            analysis::Assessment open;
            open.assessmentId = 105;
            open.userId = 13;
            data.assessments.push_back(open);
        });
        plugReservedRecorder();
        sim.simulator.removeRecorder("HW2-0077");
        finished = 0;

        // Drops the previous pass's handlers, which hold references to that pass's locals.
        prompts = JourneyPrompts();
        prompts.personLastName = QStringLiteral("Dahl");
        prompts.onUploadAssociation = [&](TFormUploadAssociation& d) {
            capture(d, "multiuser-association", language);
            QTest::mouseClick(d.ButtonAssociation, Qt::LeftButton);
        };
        const char* const boxNames[] = {"multiuser-connect", "multiuser-assessment-question",
                                        "multiuser-another-recorder"};
        std::size_t boxes = 0;
        // Names go by order of appearance: two boxes in the later cycle, the third from
        // `askAnotherRecorder` below.
        prompts.onBox = [&](TFormHVMDialog& box) {
            if (boxes < std::size(boxNames))
                capture(box, boxNames[boxes++], language);
        };
        startSequence();
        ASSERT_TRUE(window.isVisible());

        sim.simulator.removeRecorder(reservedSerial);
        sim.simulator.addRecorder("HW2-0077")->addMeasurement(measurement(11, 14, 220));
        // Queued before the click, in box order: Ok to connect, No to the assessment question.
        prompts.push({vcl::mrOk});
        prompts.push({vcl::mrNo});
        QTest::mouseClick(window.ButtonLoadMore, Qt::LeftButton);
        waitUntilCycleEnds();
        ASSERT_EQ(listedNames().size(), 2);
        capture(window, "multiuser-list", language);

        prompts.push({vcl::mrNo});
        dialogs.askAnotherRecorder();
        EXPECT_EQ(boxes, std::size(boxNames));
        bool noteShown = false;
        // Replaces the counting handler, whose three names are used up by now.
        prompts.onBox = [&](TFormHVMDialog& box) {
            capture(box, "multiuser-nothing-erased", language);
            noteShown = true;
        };
        dialogs.showNothingLoadedNothingErased();
        EXPECT_TRUE(noteShown);

        QTest::mouseClick(window.ButtonClose, Qt::LeftButton);
        EXPECT_TRUE(testsupport::waitUntil([&] { return finished == 1; }));
    }
}

} // namespace

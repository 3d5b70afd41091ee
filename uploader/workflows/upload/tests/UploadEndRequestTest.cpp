#include "UploadJourney.h"
#include "platform/vcl/ProgramEnd.h"

namespace {

// The erase commands the recorder received: all logs ('I', 'J') or one ('D').
int eraseCommands(const hw2sim::Recorder& recorder) {
    int count = 0;
    for (const hw2sim::Packet& packet : recorder.received())
        count += packet[0] == 'I' || packet[0] == 'J' || packet[0] == 'D';
    return count;
}

// The program is asked to end (a termination signal) while the box saying that the measurements
// have been uploaded is open: the box's end is no answer, so the recorder keeps its logs. The
// request lasts for the rest of the process, hence an executable of its own.
TEST_F(UploadJourney, EndRequestWhileTheUploadCompletedBoxIsOpenErasesNothing) {
    int boxAnswer = vcl::mrNone;
    beforeErase = [&] {
        vcl::Prompts shownForReal;
        vcl::ScopedPrompts scope(shownForReal);
        TFormHVMDialog box(&window);
        box.setMessageId(QStringLiteral("form_main_message_upload_completed"));
        box.setButtons(DialogButtons::Ok);
        box.setIcon(DialogIcon::Information);
        QTimer::singleShot(0, &box, [] {
            vcl::requestProgramEnd();
            QCoreApplication::exit(0);
        });
        box.showModal();
        boxAnswer = box.result;
    };
    // Only the new log: the read stores every log, so the end request alone keeps the erase off.
    plugReservedRecorder(false);
    startSequence();

    EXPECT_EQ(boxAnswer, vcl::mrEnded);
    EXPECT_EQ(storedMeasurements(10).size(), 1u);
    EXPECT_EQ(sim.simulator.recorder(reservedSerial), firstRecorder);
    EXPECT_EQ(eraseCommands(*firstRecorder), 0);
    EXPECT_EQ(firstRecorder->measurements().size(), 1u);
    EXPECT_TRUE(prompts.messages(u' ').isEmpty());
}

} // namespace

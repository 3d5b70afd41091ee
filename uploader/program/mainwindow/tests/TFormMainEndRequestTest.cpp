#include "MainWindowFixture.h"
#include "platform/vcl/ProgramEnd.h"
#include "platform/vcl/UiThread.h"

namespace {

using mainwindow::RecorderGeneration;

// The program is asked to end while the recorder search that "Load" started is under way: the
// search's end starts no flow. The request lasts for the rest of the process, hence an executable
// of its own.
TEST_F(MainWindowTest, ASearchThatEndsAfterTheEndRequestStartsNoFlow) {
    fake.deviceReader.count = 0;
    fake.deviceReader.outcome = fakes::MeasurementsFound;
    fake.deviceReader.typeName = QStringLiteral("Havelmoor Hartwatch");
    open(false);
    selectDevice(RecorderGeneration::First);
    settle();
    fake.log.clear();

    // Runs before the search's end, which the click posts.
    vcl::postToUiThread([] { vcl::requestProgramEnd(); });
    form->ButtonUploadDevice->click();
    settle();

    ASSERT_TRUE(fake.log.contains("findHavelmoorDevice")) << fake.log.join(' ').toStdString();
    EXPECT_FALSE(fake.log.contains("offline.start")) << fake.log.join(' ').toStdString();
    EXPECT_TRUE(prompts.shown().empty());
}

} // namespace

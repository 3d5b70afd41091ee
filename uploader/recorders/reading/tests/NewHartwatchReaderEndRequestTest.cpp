#include "NewHartwatchReaderWindowFixture.h"
#include "testsupport/EndRequest.h"

namespace {

// The program is asked to end (a termination signal) while a recorder that does not answer is
// being erased: the wait ends at once, no box tells of the refused erase, and the worker is left
// running. The erase is held longer than the test waits for anything, so an end that waited for it
// would be let go only by the hold's limit. The request lasts for the rest of the process, hence
// an executable of its own.
TEST_F(NewHartwatchReaderWindowTest, EndRequestDuringASilentEraseShowsNoBox) {
    auto source = recorder({measurement(1, clock(8, 0), clock(9, 0))});
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    ASSERT_EQ(readOffline().result, 1);
    testsupport::Gate held;
    recorders.holdErase(held);
    QObject context;
    testsupport::requestEndOnce(context, [&] { return held.arrived(); });

    EXPECT_FALSE(window.deleteLogs());
    held.open();
    EXPECT_TRUE(vcl::programEndRequested());
    EXPECT_FALSE(recorders.eraseReleasedByTheLimit()) << "the end waited for the erase";
    EXPECT_TRUE(boxes.shown().empty()) << shownMessages().join(u'\n').toStdString();
    EXPECT_EQ(source->measurements().size(), 1u);
}

} // namespace

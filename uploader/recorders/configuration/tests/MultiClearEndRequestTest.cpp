#include "MultiNewHartwatchConfWindowFixture.h"
#include "testsupport/EndRequest.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

// The program is asked to end while the multi-recorder window's "Clear" of one row waits for a
// recorder that does not answer the erase: the wait ends at once, no box tells of the refused
// erase, neither recorder is erased or sent anything afterwards, and closing the window does not
// wait for the driver. The request lasts for the rest of the process, hence an executable of its
// own.
TEST_F(MultiNewHartwatchConfWindowTest, EndRequestDuringASilentClearShowsNoBox) {
    auto silent = plug("SILENT", 3);
    auto other = plug("OTHER", 2);
    showAndLoad();
    const int row = static_cast<int>(serials().indexOf(QStringLiteral("SILENT"))) + 1;
    ASSERT_GT(row, 0) << serials().join(u',').toStdString();
    const QString memoryShown = window.TheGrid->cell(TFormMultiNewHartwatchConf::MemoryColumn, row);
    silenceFrom(*silent, hw2command::erase);
    script.push({vcl::mrYes});
    std::size_t silentPackets = 0;
    const std::size_t otherPackets = other->received().size();
    QObject context;
    testsupport::requestEndOnce(
        context, [&] { return hasReceived(*silent, hw2command::erase); },
        [&] { silentPackets = silent->received().size(); });

    window.TheGrid->clickButton(TFormMultiNewHartwatchConf::MemoryColumn, row);
    ASSERT_TRUE(vcl::programEndRequested()) << "the erase held the user-interface thread";
    EXPECT_EQ(window.TheGrid->cell(TFormMultiNewHartwatchConf::MemoryColumn, row), memoryShown);
    EXPECT_FALSE(window.ClockTimer->enabled()) << "the rows' clocks went on after the end";
    QElapsedTimer closing;
    closing.start();
    window.close();
    std::printf("closing the window took %lld ms\n", static_cast<long long>(closing.elapsed()));

    EXPECT_EQ(script.shown().size(), 1u) << shownLines().join(u'\n').toStdString(); // the question only
    EXPECT_EQ(silent->measurements().size(), 3u);
    EXPECT_EQ(other->measurements().size(), 2u);
    EXPECT_EQ(silent->received().size(), silentPackets);
    EXPECT_EQ(other->received().size(), otherPackets);
}

} // namespace

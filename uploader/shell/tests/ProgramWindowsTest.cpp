/*
 * Checks the window table and the lifetime of the windows built from it: the listed order,
 * creation in that order, and global pointers cleared both by destroyAll and by the owner's
 * destructor.
 */
#include "shell/program/ProgramWindows.h"

#include "shell/TFormMain.h"
#include "shell/TFormProgress.h"
#include "shell/program/ProgramNeighbours.h"

#include <gtest/gtest.h>

TEST(ProgramWindows, CreatesTheWindowsInTheFixedOrderAndForgetsThemAtTheEnd) {
    QStringList order = ProgramWindows::creationOrder();
    ASSERT_EQ(order.size(), 36);
    EXPECT_EQ(order.first(), QStringLiteral("TFormMain"));
    EXPECT_EQ(order.indexOf(QStringLiteral("TFormProgress")), 5);
    EXPECT_EQ(order.last(), QStringLiteral("TFormHw2FirmwareUpgrade"));
    // removeDuplicates returns how many entries it removed, so 0 means that each name is listed
    // once.
    EXPECT_EQ(order.removeDuplicates(), 0);

    ProgramNeighbours neighbours;
    {
        ProgramWindows windows(neighbours.neighbours());
        windows.createAll();
        const QStringList created = windows.created();
        ASSERT_GE(created.size(), 2);
        EXPECT_EQ(created.first(), QStringLiteral("TFormMain"));
        // Rising positions show that the created windows keep the table's order even though some
        // entries are skipped.
        for (int i = 1; i < created.size(); ++i)
            EXPECT_LT(order.indexOf(created[i - 1]), order.indexOf(created[i]));
        EXPECT_NE(FormMain, nullptr);
        EXPECT_NE(FormProgress, nullptr);
        windows.destroyAll();
        EXPECT_EQ(FormMain, nullptr);
        EXPECT_EQ(FormProgress, nullptr);
        EXPECT_TRUE(windows.created().isEmpty());
        // Leaves windows alive on purpose, so that the end of the scope tests the destructor.
        windows.createAll();
    }
    EXPECT_EQ(FormMain, nullptr) << "destroyed with the owner";
}

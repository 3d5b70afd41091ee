/*
 * Pins the version texts built into the program, and checks that an unknown or empty key gives an
 * empty text, not an error.
 */
#include "platform/core/VersionInfo.h"

#include <gtest/gtest.h>

TEST(VersionInfo, KnownKeysAndUnknownOnes) {
    EXPECT_EQ(versioninfo::value("FileVersion"), "3.1.2.0");
    EXPECT_EQ(versioninfo::value("ProductVersion"), "3.1.2.0");
    EXPECT_EQ(versioninfo::value("ProductName"), "Havelmoor Zeredira");
    EXPECT_EQ(versioninfo::value("CompanyName"), "Havelmoor Technologies");
    EXPECT_EQ(versioninfo::value("NoSuchKey"), "");
    EXPECT_EQ(versioninfo::value(""), "");
}

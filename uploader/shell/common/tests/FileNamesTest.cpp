#include "shell/common/FileNames.h"

#include <gtest/gtest.h>

namespace {

using filenames::NameFault;

struct NameCase {
    QString name;
    NameFault whole;
    NameFault asPrefix;
};

// What Windows would change, take for a device or a stream, and what it keeps as it is.
TEST(FileNames, NamesWindowsChangesOrReservesAreRefused) {
    const NameCase cases[] = {
        {"Aho", NameFault::None, NameFault::None},
        {"Čoarvi Áilu", NameFault::None, NameFault::None},
        {"Дмитрий", NameFault::None, NameFault::None},
        {"..\uff0f..\uff0fesc", NameFault::None, NameFault::None}, // fullwidth solidus: a letter
        {"a.b.c", NameFault::None, NameFault::None},
        {"", NameFault::Empty, NameFault::Empty},
        {".", NameFault::OnlyDots, NameFault::OnlyDots},
        {"..", NameFault::OnlyDots, NameFault::OnlyDots},
        {"a/b", NameFault::ForbiddenCharacter, NameFault::ForbiddenCharacter},
        {"a\\b", NameFault::ForbiddenCharacter, NameFault::ForbiddenCharacter},
        {"a:b", NameFault::ForbiddenCharacter, NameFault::ForbiddenCharacter},
        {"C:", NameFault::ForbiddenCharacter, NameFault::ForbiddenCharacter},
        {"a\tb", NameFault::ForbiddenCharacter, NameFault::ForbiddenCharacter},
        {"a?", NameFault::ForbiddenCharacter, NameFault::ForbiddenCharacter},
        {"a|b<c>\"*", NameFault::ForbiddenCharacter, NameFault::ForbiddenCharacter},
        // Windows drops a trailing dot or blank; a prefix is followed by more of the name.
        {"Aho.", NameFault::EndsInDotOrBlank, NameFault::None},
        {"Aho ", NameFault::EndsInDotOrBlank, NameFault::None},
        {"Aho. .", NameFault::EndsInDotOrBlank, NameFault::None},
        // Devices, in any case, with any extension, blanks before the extension ignored.
        {"CON", NameFault::DeviceName, NameFault::None},
        {"con", NameFault::DeviceName, NameFault::None},
        {"PRN", NameFault::DeviceName, NameFault::None},
        {"Aux", NameFault::DeviceName, NameFault::None},
        {"NUL.txt", NameFault::DeviceName, NameFault::DeviceName},
        {"nul .csv", NameFault::DeviceName, NameFault::DeviceName},
        {"COM1", NameFault::DeviceName, NameFault::None},
        {"com9.sdf", NameFault::DeviceName, NameFault::DeviceName},
        {"COM\u00b9", NameFault::DeviceName, NameFault::None},
        {"LPT1", NameFault::DeviceName, NameFault::None},
        {"lpt9.x.y", NameFault::DeviceName, NameFault::DeviceName},
        {"CONIN$", NameFault::DeviceName, NameFault::None},
        {"conout$.txt", NameFault::DeviceName, NameFault::DeviceName},
        // Only the names themselves are devices.
        {"CONSOLE", NameFault::None, NameFault::None},
        {"COM10", NameFault::None, NameFault::None},
        {"LPT", NameFault::None, NameFault::None},
        {"xCON", NameFault::None, NameFault::None},
        {"CON_x.txt", NameFault::None, NameFault::None},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(filenames::faultOf(c.name), c.whole);
        EXPECT_EQ(filenames::faultOfPrefix(c.name), c.asPrefix);
    }
}

} // namespace

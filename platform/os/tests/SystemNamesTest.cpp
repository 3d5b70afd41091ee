// Paths and names of any alphabet reach the system as they are, on both systems: never a
// look-alike, never outside the folder they are meant for, and paths longer than Windows' classic
// limit work too.
#include "platform/os/FolderFiles.h"
#include "platform/os/LockedFiles.h"
#include "testsupport/TemporaryFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
// Windows names are UTF-16: a text that is not UTF-8 names nothing there.
constexpr bool namesAreUtf16 = true;
#else
constexpr bool namesAreUtf16 = false;
#endif

const std::string fullwidthSolidus = "\xEF\xBC\x8F"; // U+FF0F, best fit's '/'

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> namesIn(const std::string& folder) {
    return sorted(folderfiles::namesIn(folder).value_or(std::vector<std::string>{"(unreadable)"}));
}

bool writeNew(const std::string& path, const std::string& text) {
    const int file = lockedfiles::createNew(path);
    if (file < 0)
        return false;
    const bool written = lockedfiles::writeAll(file, text.data(), text.size());
    return lockedfiles::close(file) && written;
}

std::string readAll(const std::string& path) {
    std::FILE* stream = folderfiles::openStream(path, folderfiles::StreamMode::Read);
    if (!stream)
        return "(not opened)";
    std::string text(256, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    std::fclose(stream);
    return text;
}

class SystemNames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(top_.path().empty());
        folder_ = top_.path() + "/chosen";
        const int top = folderfiles::openFolder(top_.path());
        ASSERT_GE(top, 0);
        ASSERT_TRUE(folderfiles::makeFolderAt(top, "chosen"));
        lockedfiles::close(top);
    }

    testsupport::TemporaryFolder top_;
    std::string folder_;
};

// Names that a code page with best fit would merge ("Čoarvi" into "Coarvi"), turn into a
// separator (U+FF0F) or replace ("Дмитрий" outside 1252) are each a file of their own.
TEST_F(SystemNames, NamesInAnyAlphabetAreFilesOfTheirOwn) {
    const std::vector<std::string> names{"\xC4\x8Coarvi \xC3\x81ilu", "Coarvi \xC3\x81ilu",
                                         "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9",
                                         ".." + fullwidthSolidus + ".." + fullwidthSolidus + "esc",
                                         "n\xC3\xA4yte.csv"};
    for (const std::string& name : names)
        ASSERT_TRUE(writeNew(folder_ + "/" + name, name)) << name;
    EXPECT_EQ(namesIn(folder_), sorted(names));
    EXPECT_EQ(namesIn(top_.path()), std::vector<std::string>{"chosen"});
    for (const std::string& name : names) {
        EXPECT_EQ(readAll(folder_ + "/" + name), name);
        EXPECT_TRUE(lockedfiles::moveToNewName(folder_ + "/" + name, folder_ + "/" + name + ".moved") ==
                    lockedfiles::Move::Done)
            << name;
    }
    for (const std::string& name : names)
        EXPECT_TRUE(lockedfiles::remove(folder_ + "/" + name + ".moved")) << name;
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{});
}

// The same through an open folder, as archives are extracted.
TEST_F(SystemNames, NamesInAnyAlphabetInsideAnOpenFolder) {
    const int folder = folderfiles::openFolder(folder_);
    ASSERT_GE(folder, 0);
    const std::string cyrillic = "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9";
    const std::string escape = ".." + fullwidthSolidus + "esc";
    EXPECT_TRUE(folderfiles::makeFolderAt(folder, cyrillic));
    const int inner = folderfiles::openFolderAt(folder, cyrillic);
    ASSERT_GE(inner, 0);
    const int file = folderfiles::createFileAt(inner, escape);
    ASSERT_GE(file, 0);
    EXPECT_TRUE(lockedfiles::writeAll(file, "x", 1));
    EXPECT_TRUE(lockedfiles::close(file));
    EXPECT_EQ(namesIn(folder_ + "/" + cyrillic), std::vector<std::string>{escape});
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{cyrillic});
    EXPECT_TRUE(folderfiles::removeAt(inner, escape));
    lockedfiles::close(inner);
    lockedfiles::close(folder);
}

// A path past Windows' classic 260 characters, with a file name of 200 letters at its end.
TEST_F(SystemNames, PathsLongerThanTheClassicLimit) {
    const std::string part(60, 'd');
    std::string path = folder_;
    int current = folderfiles::openFolder(folder_);
    for (int depth = 0; depth < 6; ++depth) {
        ASSERT_TRUE(folderfiles::makeFolderAt(current, part + "\xC4\x8D"));
        const int next = folderfiles::openFolderAt(current, part + "\xC4\x8D");
        lockedfiles::close(current);
        current = next;
        ASSERT_GE(current, 0) << depth;
        path += "/" + part + "\xC4\x8D";
    }
    lockedfiles::close(current);
    ASSERT_GT(path.size(), 400u);

    const std::string file = path + "/" + std::string(200, 'f');
    ASSERT_TRUE(writeNew(file, "long"));
    EXPECT_EQ(readAll(file), "long");
    const auto facts = folderfiles::factsOf(file);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->size, 4u);
    const int locked = lockedfiles::openRegular(file);
    EXPECT_GE(locked, 0);
    EXPECT_TRUE(lockedfiles::lock(locked, lockedfiles::Wait::Never));
    EXPECT_TRUE(lockedfiles::stillNamed(locked, file));
    lockedfiles::close(locked);
    EXPECT_TRUE(lockedfiles::moveToNewName(file, path + "/moved") == lockedfiles::Move::Done);
    EXPECT_EQ(namesIn(path), std::vector<std::string>{"moved"});
    std::FILE* created =
        folderfiles::openStream(path + "/" + std::string(210, 'g'), folderfiles::StreamMode::Create);
    ASSERT_NE(created, nullptr);
    std::fclose(created);
    EXPECT_EQ(namesIn(path), (std::vector<std::string>{std::string(210, 'g'), "moved"}));
}

// Windows refuses a text that is not UTF-8 rather than guess at its letters; Linux names are
// bytes and take it as it is.
TEST_F(SystemNames, ATextThatIsNotUtf8) {
    const std::string name = "caf\xE9"; // Latin-1, not UTF-8
    const int file = lockedfiles::createNew(folder_ + "/" + name);
    EXPECT_EQ(file >= 0, !namesAreUtf16);
    if (file >= 0)
        lockedfiles::close(file);
    EXPECT_EQ(namesIn(folder_), namesAreUtf16 ? std::vector<std::string>{} : std::vector<std::string>{name});
    EXPECT_EQ(folderfiles::openStream(folder_ + "/x\xFF", folderfiles::StreamMode::Create) != nullptr,
              !namesAreUtf16);
}

} // namespace

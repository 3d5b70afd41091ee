/*
 * Makes a uniquely named temporary folder and clears it without throwing on file errors, so
 * entries that cannot be removed are left behind.
 */
#include "PrivateFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

PrivateFolder::PrivateFolder() {
    std::string pattern = (fs::temp_directory_path() / "zeredira-fuzz-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp rewrites the X characters in place and needs a terminated, writable buffer.
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = name.data();
}

PrivateFolder::~PrivateFolder() {
    // fs::remove deletes a folder only when it is empty, so the content has to go first.
    empty();
    std::error_code ignored;
    fs::remove(path_, ignored);
}

void PrivateFolder::empty() {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_, error)) {
        std::error_code ignored;
        // A folder entry may have come out without write permission for its owner.
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(entry.path(), ignored);
    }
}

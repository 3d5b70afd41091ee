/*
 * Opens minizip archives through a callback that hands the path to folderfiles::openStream, for
 * writing a new archive or reading an existing one.
 */
#include "files/ZipArchiveFiles.h"

#include "platform/os/FolderFiles.h"

namespace ziparchivefiles {

namespace {

voidpf openByUtf8Path(voidpf, const void* path, int mode) {
    if (!path)
        return nullptr;
    // Reading is tested first because minizip opens an archive to read with the READ and EXISTING
    // flags together; testing EXISTING first would ask for a writable stream.
    folderfiles::StreamMode how = folderfiles::StreamMode::Read;
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
        how = folderfiles::StreamMode::Read;
    else if ((mode & ZLIB_FILEFUNC_MODE_EXISTING) != 0)
        how = folderfiles::StreamMode::ReadWrite;
    else if ((mode & ZLIB_FILEFUNC_MODE_CREATE) != 0)
        how = folderfiles::StreamMode::Create;
    else
        return nullptr;
    return folderfiles::openStream(static_cast<const char*>(path), how);
}

// minizip's own C stream functions, opened our way.
zlib_filefunc64_def streamFunctions() {
    zlib_filefunc64_def functions{};
    // Filled first, then the open function replaced; the other callbacks work on a C FILE*, so
    // openStream has to return one.
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = openByUtf8Path;
    return functions;
}

} // namespace

zipFile createArchive(const std::string& path) {
    zlib_filefunc64_def functions = streamFunctions();
    return zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
}

unzFile openArchive(const std::string& path) {
    zlib_filefunc64_def functions = streamFunctions();
    return unzOpen2_64(path.c_str(), &functions);
}

} // namespace ziparchivefiles

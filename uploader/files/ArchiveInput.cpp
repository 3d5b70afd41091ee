/*
 * Lets minizip read an archive through a FILE this object already holds, asking for a stop before
 * reads. openArchive gives minizip a function table whose open, read and close lead back here with
 * this object as opaque, while seeking and the rest stay with minizip's own functions. The object
 * must therefore keep its address until the archive is closed.
 */
#include "files/ArchiveInput.h"

#include "platform/os/FolderFiles.h"

ArchiveInput::ArchiveInput(const std::string& path, std::function<bool()> stop)
    : file_(folderfiles::openStream(path, folderfiles::StreamMode::Read)), stop_(std::move(stop)) {
    fill_fopen64_filefunc(&standard_);
}

ArchiveInput::~ArchiveInput() = default;

unzFile ArchiveInput::openArchive() {
    if (!file_)
        return nullptr;
    // minizip's own functions on the file this object opened; open hands that file out and close
    // leaves it to this object.
    zlib_filefunc64_def functions = standard_;
    functions.zopen64_file = &ArchiveInput::open;
    functions.zread_file = &ArchiveInput::read;
    functions.zclose_file = &ArchiveInput::close;
    functions.opaque = this;
    return unzOpen2_64(this, &functions);
}

voidpf ArchiveInput::open(voidpf opaque, const void*, int) {
    auto* input = static_cast<ArchiveInput*>(opaque);
    // A reopened archive starts from the first byte again.
    std::rewind(input->file_.get());
    return input->file_.get();
}

uLong ArchiveInput::read(voidpf opaque, voidpf stream, void* buffer, uLong size) {
    auto* input = static_cast<ArchiveInput*>(opaque);
    // A stop once seen stays seen: stop_ is not asked again and later reads return 0 bytes.
    if (!input->stopSeen_ && input->stop_ && input->stop_())
        input->stopSeen_ = true;
    if (input->stopSeen_)
        return 0;
    const uLong count = input->standard_.zread_file(input->standard_.opaque, stream, buffer, size);
    input->bytesRead_ += count;
    return count;
}

int ArchiveInput::close(voidpf, voidpf) {
    return 0;
}

// Reads one data.xml as the HVX import reads it (once more with ISO-8859-1 forced when the document
// fails to read, as the import's second scan does), or with a bare pass of the parser (--bare: the
// library's own file source, events only counted), and prints the status, the error text and the
// CPU time per MB of file. Run under /usr/bin/time -v for the peak resident memory of a file.
#include "counting_handler.h"
#include "files/HvxReadPass.h"
#include "files/XercesSetup.h"

#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

namespace {

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

int barePass(const QString& path) {
    xercessetup::ensureInitialized();
    CountingHandler handler;
    const xercessetup::ReaderPtr reader = xercessetup::createHardenedReader();
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    xercesc::LocalFileInputSource source(path.toStdU16String().c_str());
    try {
        reader->parse(source);
    } catch (const xercesc::SAXParseException& exception) {
        std::printf("error: %s\n", xercessetup::toQString(exception.getMessage()).toUtf8().constData());
        return 1;
    }
    return 0;
}

int importPass(const QString& path) {
    for (const bool forceLatin1 : {false, true}) {
        HvxReadPass pass;
        pass.xmlPath = path;
        pass.forceLatin1 = forceLatin1;
        pass.OnPersonBgRead = [](bool& accept) { accept = true; };
        const int status = pass.run(WorkerHooks{});
        std::printf("%sstatus %d %s\n", forceLatin1 ? "ISO-8859-1 forced: " : "", status,
                    pass.errorText().toUtf8().constData());
        if (pass.errorKind() != HvxReadPass::DocumentError)
            return status == HvxReadPass::Done ? 0 : 1;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const bool bare = argc == 3 && std::strcmp(argv[1], "--bare") == 0;
    if (argc != 2 && !bare) {
        std::fprintf(stderr, "usage: %s [--bare] data.xml\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[argc - 1]);
    const double start = cpuSeconds();
    const int result = bare ? barePass(path) : importPass(path);
    const double seconds = cpuSeconds() - start;
    const double megabytes = double(QFileInfo(path).size()) / 1e6;
    std::printf("cpu %.3f s, %.2f MB, %.2f ms/MB\n", seconds, megabytes, seconds * 1e3 / megabytes);
    return result;
}

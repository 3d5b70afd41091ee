#include "files/XercesSetup.h"

#include "files/XmlBoundsStream.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace {

using namespace xercesc;

// Every external entity, whatever it names, is empty: nothing is fetched or read.
class RefusingEntityResolver : public EntityResolver {
public:
    InputSource* resolveEntity(const XMLCh*, const XMLCh* systemId) override {
        static const XMLByte nothing[1] = {0};
        return new MemBufInputSource(nothing, 0, systemId ? systemId : u"", false);
    }
};

// Reads a file descriptor that the stream owns.
class FdInputStream : public BinInputStream {
public:
    explicit FdInputStream(int fd) : fd_(fd) {}
    ~FdInputStream() override { ::close(fd_); }

    XMLFilePos curPos() const override { return position_; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        for (;;) {
            const ssize_t count = ::read(fd_, toFill, maxToRead);
            if (count < 0 && errno == EINTR)
                continue;
            // A read error ends the input; the document then ends early and fails to parse.
            const XMLSize_t got = count > 0 ? XMLSize_t(count) : 0;
            position_ += got;
            return got;
        }
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    int fd_;
    XMLFilePos position_ = 0;
};

class FdInputSource : public InputSource {
public:
    FdInputSource(int fd, std::function<bool()> stopRequested)
        : fd_(fd), stopRequested_(std::move(stopRequested)) {
        setSystemId(u"data.xml");
    }
    ~FdInputSource() override { ::close(fd_); }

    BinInputStream* makeStream() const override {
        const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return nullptr;
        ::lseek(copy, 0, SEEK_SET);
        const XMLCh* forced = getEncoding();
        return new XmlBoundsStream(std::make_unique<FdInputStream>(copy),
                                   forced ? xercessetup::toQString(forced).toStdString() : std::string(),
                                   XmlBounds{}, stopRequested_);
    }

private:
    int fd_;
    std::function<bool()> stopRequested_;
};

// Shared by every reader; never changed after it is made.
SecurityManager& securityManager() {
    static SecurityManager manager;
    static std::once_flag once;
    std::call_once(once, [] { manager.setEntityExpansionLimit(xercessetup::entityExpansionLimit); });
    return manager;
}

RefusingEntityResolver& entityResolver() {
    static RefusingEntityResolver resolver;
    return resolver;
}

} // namespace

namespace xercessetup {

void ensureInitialized() {
    static std::once_flag once;
    std::call_once(once, [] { XMLPlatformUtils::Initialize(); });
}

void ReaderDeleter::operator()(SAX2XMLReader* reader) const {
    delete reader;
}

ReaderPtr createHardenedReader() {
    ReaderPtr reader(XMLReaderFactory::createXMLReader());
    reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(XMLUni::fgXercesDynamic, false);
    reader->setFeature(XMLUni::fgXercesSchema, false);
    reader->setFeature(XMLUni::fgXercesLoadSchema, false);
    reader->setFeature(XMLUni::fgXercesSchemaFullChecking, false);
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setProperty(XMLUni::fgXercesSecurityManager, &securityManager());
    reader->setEntityResolver(&entityResolver());
    return reader;
}

std::unique_ptr<InputSource> openFileSource(const QString& path, std::function<bool()> stopRequested) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<FdInputSource>(fd, std::move(stopRequested));
}

QString toQString(const XMLCh* text) {
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace xercessetup

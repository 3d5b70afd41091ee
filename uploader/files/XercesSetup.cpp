/*
 * Sets up Xerces for parsing a file whose external entities all resolve to nothing.
 * ensureInitialized has to run before anything else here that uses Xerces, since neither
 * createHardenedReader nor openFileSource calls it. When a parse starts, the parser asks the
 * source for a stream, which opens the file and passes its bytes through an XmlBoundsStream
 * together with the stop callback. Readers share one entity resolver and one security manager,
 * both function-local statics.
 */
#include "files/XercesSetup.h"

#include "files/XmlBoundsStream.h"

#include <QFile>
#include <memory>
#include <mutex>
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
        // The parser deletes the returned source but not this buffer: the false keeps ownership
        // here, so the array has to be static.
        static const XMLByte nothing[1] = {0};
        return new MemBufInputSource(nothing, 0, systemId ? systemId : u"", false);
    }
};

// Reads a file that the stream owns.
class FileInputStream : public BinInputStream {
public:
    explicit FileInputStream(std::unique_ptr<QFile> file) : file_(std::move(file)) {}

    XMLFilePos curPos() const override { return position_; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        const qint64 count = file_->read(reinterpret_cast<char*>(toFill), qint64(maxToRead));
        // A read error ends the input; the document then ends early and fails to parse.
        const XMLSize_t got = count > 0 ? XMLSize_t(count) : 0;
        // Counts the bytes handed out, so a failed read leaves the position unchanged.
        position_ += got;
        return got;
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    std::unique_ptr<QFile> file_;
    XMLFilePos position_ = 0;
};

// A file found readable when the source was made; each stream reads it from its start.
class FileInputSource : public InputSource {
public:
    FileInputSource(QString path, std::function<bool()> stopRequested)
        : path_(std::move(path)), stopRequested_(std::move(stopRequested)) {
        // The parser reports this fixed name as the system id in place of the path.
        setSystemId(u"data.xml");
    }

    BinInputStream* makeStream() const override {
        auto file = std::make_unique<QFile>(path_);
        // The file can have gone since openFileSource tried it; null tells the parser that there
        // is no input.
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return nullptr;
        const XMLCh* forced = getEncoding();
        return new XmlBoundsStream(std::make_unique<FileInputStream>(std::move(file)),
                                   forced ? xercessetup::toQString(forced).toStdString() : std::string(),
                                   XmlBounds{}, stopRequested_);
    }

private:
    QString path_;
    std::function<bool()> stopRequested_;
};

// Shared by every reader; never changed after it is made.
SecurityManager& securityManager() {
    // A reader keeps only the pointer it is given, so the manager must outlive all of them.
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
    // Concurrent callers wait until the first has finished; if Initialize throws, the next call
    // tries again.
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
    // Xerces ignores this setting while validation is on, so it depends on validation being off
    // above.
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    // Without this the parser would open an entity itself whenever the resolver returned null.
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setProperty(XMLUni::fgXercesSecurityManager, &securityManager());
    reader->setEntityResolver(&entityResolver());
    return reader;
}

std::unique_ptr<InputSource> openFileSource(const QString& path, std::function<bool()> stopRequested) {
    // Only a trial: this handle closes when the if statement ends, and makeStream opens the file
    // anew.
    if (QFile file(path); !file.open(QIODevice::ReadOnly))
        return nullptr;
    return std::make_unique<FileInputSource>(path, std::move(stopRequested));
}

QString toQString(const XMLCh* text) {
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace xercessetup

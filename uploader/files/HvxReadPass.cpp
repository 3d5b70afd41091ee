#include "files/HvxReadPass.h"

#include "files/XercesSetup.h"
#include "files/XmlBoundsStream.h"

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <exception>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

namespace {

const QString dataXmlName = QStringLiteral("data.xml");
constexpr XMLSize_t textPieceCharacters = XMLSize_t(1) << 16;

} // namespace

HvxReadPass::HvxReadPass() {
    handler.onPersonInfoRead = [this](bool& accept) { personInfoReached(accept); };
    handler.onPersonRead = [this] { personEndReached(); };
    handler.onMeasurementRead = [this] { measurementEndReached(); };
    handler.stopRequested = [this] { return hooks_->isTerminated(); };
}

void HvxReadPass::hold() {
    const std::lock_guard lock(holdMutex_);
    held_ = true;
}

void HvxReadPass::release() {
    {
        const std::lock_guard lock(holdMutex_);
        held_ = false;
    }
    holdChanged_.notify_all();
}

UnzipLimits HvxReadPass::hvxUnzipLimits() {
    UnzipLimits limits;
    limits.maxTotalBytes = std::uint64_t(1) << 30;
    return limits;
}

int HvxReadPass::run(const WorkerHooks& hooks) {
    hooks_ = &hooks;
    errorKind_ = NoError;
    errorText_.clear();
    errorTextId_.clear();
    errorLine_ = 0;
    archiveRefusal_ = ArchiveRefusal::None;
    status_ = Running;
    if (!archivePath.isEmpty()) {
        // The stop is asked as data.xml is written: an archive may hold a gigabyte of it.
        const UnzipResult unzipped = extractWantedEntry(archivePath.toStdString(), extractDir.toStdString(),
                                                        {dataXmlName.toStdString(), true}, unzipLimits,
                                                        [&hooks] { return hooks.isTerminated(); });
        if (unzipped.refusal == ArchiveRefusal::Stopped) {
            status_ = Terminated;
            return status_;
        }
        if (!unzipped.ok()) {
            refuseArchive(unzipped.refusal, unzipped.entryName);
            return status_;
        }
        // Without a data.xml the parse below does not start.
        if (!locateDataXml())
            xmlPath = QDir(extractDir).filePath(dataXmlName);
    }
    if (hooks.isTerminated()) {
        status_ = Terminated;
        return status_;
    }
    try {
        parseFile();
    } catch (const HvxXmlException&) {
        fail(ParserDidNotStart, QStringLiteral("Error opening XML file for reading"));
    } catch (const xercesc::OutOfMemoryException&) {
        fail(OtherFailure, QStringLiteral("Not enough memory to read the file"));
    } catch (const xercesc::XMLException& exception) {
        fail(ParserDidNotStart, xercessetup::toQString(exception.getMessage()));
    } catch (const xercesc::SAXParseException& exception) {
        fail(DocumentError, xercessetup::toQString(exception.getMessage()));
    } catch (const HvxContentError& exception) {
        fail(DocumentError, QString::fromStdString(exception.what()));
        errorTextId_ = QString::fromStdString(exception.textId());
        errorLine_ = exception.line();
    } catch (const XmlBoundExceeded& exception) {
        fail(DocumentError, QString::fromStdString(exception.what()));
    } catch (const vcl::Exception& exception) {
        fail(OtherFailure, exception.message());
    } catch (const std::exception& exception) {
        fail(OtherFailure, QString::fromUtf8(exception.what()));
    } catch (...) {
        fail(OtherFailure, QStringLiteral("Unspecified exception"));
    }
    if (status_ == Running)
        status_ = hooks.isTerminated() ? Terminated : Done;
    hooks_ = nullptr;
    return status_;
}

// data.xml found whatever the case of its name, as the archive's own system would.
bool HvxReadPass::locateDataXml() {
    const QDir folder(extractDir);
    if (QFileInfo(folder.filePath(dataXmlName)).isFile()) {
        xmlPath = folder.filePath(dataXmlName);
        return true;
    }
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (name.compare(dataXmlName, Qt::CaseInsensitive) == 0) {
            xmlPath = folder.filePath(name);
            return true;
        }
    }
    return false;
}

void HvxReadPass::parseFile() {
    xercessetup::ensureInitialized();
    const xercessetup::ReaderPtr reader = xercessetup::createHardenedReader();
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    // Text comes to the handler in pieces of this many characters, small enough to be read back
    // from the processor's cache; a day of acceleration is one text of seventy million.
    reader->setInputBufferSize(textPieceCharacters);
    const std::unique_ptr<xercesc::InputSource> source =
        xercessetup::openFileSource(xmlPath, [this] { return hooks_->isTerminated(); });
    if (!source)
        throw HvxXmlException();
    if (forceLatin1)
        source->setEncoding(u"ISO-8859-1");
    handler.setDocumentSize(std::uint64_t(std::max<qint64>(0, QFileInfo(xmlPath).size())));
    // One whole-document parse: a step-by-step one costs a tenth more on element-dense files. The
    // handler asks between events whether to stop, and the input stream between reads.
    try {
        reader->parse(*source);
    } catch (const HvxParseStopped&) {
    } catch (const XmlReadingStopped&) {
    }
}

void HvxReadPass::refuseArchive(ArchiveRefusal refusal, const std::string& entryName) {
    archiveRefusal_ = refusal;
    fail(UnzipFailed, QString::fromStdString(archiveRefusalText(refusal, entryName)));
}

void HvxReadPass::fail(int kind, const QString& text) {
    errorKind_ = kind;
    errorText_ = text;
    status_ = Failed;
}

void HvxReadPass::personInfoReached(bool& accept) {
    hooks_->runSynchronized([this] { syncPersonInfo(); });
    waitWhileHeld();
    accept = personAccepted;
}

void HvxReadPass::personEndReached() {
    hooks_->runSynchronized([this] { syncPersonEnd(); });
    waitWhileHeld();
}

// A person whose background information was not answered (none in the file, or a measurement
// before it) never hands out measurements, so they cannot land with the previous person.
void HvxReadPass::measurementEndReached() {
    if (!handler.personInfoAnswered() || !personAccepted)
        return;
    hooks_->runSynchronized([this] { syncMeasurementEnd(); });
    waitWhileHeld();
}

void HvxReadPass::syncPersonInfo() {
    if (OnPersonBgRead)
        OnPersonBgRead(personAccepted);
}

void HvxReadPass::syncPersonEnd() {
    if (OnPersonRead)
        OnPersonRead();
}

void HvxReadPass::syncMeasurementEnd() {
    if (OnMeasurementRead && personAccepted)
        OnMeasurementRead();
}

// A terminate request ends the wait too, even without a release.
void HvxReadPass::waitWhileHeld() {
    constexpr std::chrono::milliseconds terminateCheck{20};
    std::unique_lock lock(holdMutex_);
    while (held_ && !hooks_->isTerminated())
        holdChanged_.wait_for(lock, terminateCheck);
}

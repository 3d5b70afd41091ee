#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/XercesDefs.hpp>

// The parser library for untrusted documents: initialised once for the program, readers that
// never fetch or read anything beyond the document itself and that bound entity expansion.
namespace xercessetup {

// Makes the library ready; later calls do nothing. Throws the library's exception on failure.
void ensureInitialized();

struct ReaderDeleter {
    void operator()(xercesc::SAX2XMLReader* reader) const;
};
using ReaderPtr = std::unique_ptr<xercesc::SAX2XMLReader, ReaderDeleter>;

// A SAX2 reader without validation, DTD or schema loading and default entity resolution; every
// external entity reads as empty text.
ReaderPtr createHardenedReader();

// The most entity references one document may expand.
constexpr unsigned entityExpansionLimit = 1000;

// An input source over a file opened now; nothing when it cannot be opened. Its stream bounds
// every markup construct before the parser holds it (XmlBoundsStream), and its reads throw
// XmlBoundExceeded when the document passes a bound, and XmlReadingStopped once stopRequested
// answers true.
std::unique_ptr<xercesc::InputSource> openFileSource(const QString& path,
                                                     std::function<bool()> stopRequested = {});

// The library's text as program text.
QString toQString(const XMLCh* text);

} // namespace xercessetup

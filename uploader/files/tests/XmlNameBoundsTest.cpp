// The names and namespace declarations the parser reports, counted as they arrive: what each bound
// refuses, in every version of XML and encoding the parser reads.
#include "files/XmlNameBounds.h"

#include "files/XercesSetup.h"
#include "testsupport/WideText.h"

#include <gtest/gtest.h>
#include <string>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

namespace {

XmlBounds smallBounds() {
    XmlBounds bounds;
    bounds.distinctNames = 8;
    bounds.distinctNameCharacters = 40;
    bounds.namespacesPerElement = 2;
    bounds.namespacesInScope = 4;
    bounds.namespaceLevels = 2;
    return bounds;
}

class NameCounter : public xercesc::DefaultHandler {
public:
    explicit NameCounter(const XmlBounds& bounds) : names_(bounds) {}
    void startPrefixMapping(const XMLCh* prefix, const XMLCh* uri) override {
        names_.startPrefixMapping(prefix, uri);
    }
    void startElement(const XMLCh*, const XMLCh*, const XMLCh* qName,
                      const xercesc::Attributes& attributes) override {
        names_.startElement(qName, attributes);
    }
    void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override { names_.endElement(); }
    void fatalError(const xercesc::SAXParseException& exception) override { throw exception; }

private:
    XmlNameBounds names_;
};

// The refusal, empty when the whole document was read.
std::string refusalOf(const std::string& document, const XmlBounds& bounds,
                      const char16_t* forcedEncoding = nullptr) {
    xercessetup::ensureInitialized();
    const xercessetup::ReaderPtr reader = xercessetup::createHardenedReader();
    NameCounter counter(bounds);
    reader->setContentHandler(&counter);
    reader->setErrorHandler(&counter);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.data()), document.size(),
                                      u"test.xml");
    if (forcedEncoding)
        source.setEncoding(forcedEncoding);
    try {
        reader->parse(source);
    } catch (const XmlBoundExceeded& refusal) {
        return refusal.what();
    } catch (const xercesc::SAXParseException& exception) {
        return "parse error: " + xercessetup::toQString(exception.getMessage()).toStdString();
    }
    return {};
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i)
        all += text;
    return all;
}

TEST(XmlNameBounds, RefusesTheFirstNamePastTheBound) {
    const char* const tooMany = "The file holds more than 8 distinct names (element and attribute names, "
                                "namespace prefixes and URIs)";
    const char* const tooLong = "The file holds distinct names (element and attribute names, namespace "
                                "prefixes and URIs) longer than 40 characters in all";
    struct Case {
        const char* what;
        std::string document;
        const char* refusal; // empty: read whole
    } cases[] = {
        {"distinct element names", "<a><b1/><b2/><b3/><b4/><b5/><b6/><b7/><b8/></a>", tooMany},
        {"distinct prefixes",
         "<a><p1:a xmlns:p1='u'/><p2:a xmlns:p2='u'/><p3:a xmlns:p3='u'/><p4:a xmlns:p4='u'/></a>", tooMany},
        {"distinct URIs",
         "<a><a xmlns='1'/><a xmlns='2'/><a xmlns='3'/><a xmlns='4'/><a xmlns='5'/><a xmlns='6'/>"
         "<a xmlns='7'/><a xmlns='8'/></a>",
         tooMany},
        {"distinct attribute names",
         "<a><b x1=''/><b x2=''/><b x3=''/><b x4=''/><b x5=''/><b x6=''/><b x7=''/></a>", tooMany},
        {"the same attribute name on distinct elements", "<a><b x=''/><c x=''/><d x=''/><e x=''/></a>",
         tooMany},
        {"repeated names count once", "<a xmlns:p='u'>" + repeated("<b x='1'><p:c/></b>", 20) + "</a>", ""},
        {"long distinct names", "<a><bbbbbbbbbbbb/><cccccccccccc/><dddddddddddd/></a>", tooLong},
        // What is kept for an attribute counts, not only its name.
        {"a long element name with attributes", "<nnnnnnnnnnnnnnnnnnnn a='' b='' c='' d='' e=''/>", tooLong},
        {"UTF-16LE distinct names",
         "\xFF\xFE" + testsupport::wideText("<a><b1/><b2/><b3/><b4/><b5/><b6/><b7/><b8/></a>", 2, false),
         tooMany},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOf(c.document, smallBounds()), c.refusal);
    }
}

// Namespace declarations on one element, in scope at once and on nested elements, each ended with
// its element; XML 1.1 separates them also by NEL and LSEP, and so does the byte 0x85 in an
// ISO-8859-1 document, declared or forced.
TEST(XmlNameBounds, BoundsNamespaceDeclarationsHoweverSeparated) {
    XmlBounds bounds = smallBounds();
    bounds.distinctNames = 64;
    bounds.distinctNameCharacters = 1024;
    bounds.namespaceLevels = 3;
    const char* const perElement = "The file holds an element with more than 2 namespace declarations";
    const char* const inScope = "The file holds more than 4 namespace declarations in scope at once";
    const char* const nested = "The file holds namespace declarations on more than 3 nested elements";
    const std::string utf8 = "<?xml version='1.1' encoding='UTF-8'?>";
    const std::string latin1 = "<?xml version='1.1' encoding='ISO-8859-1'?>";
    const std::string nel = "\xC2\x85";
    const std::string lsep = "\xE2\x80\xA8";
    struct Case {
        const char* what;
        std::string document;
        const char16_t* forcedEncoding;
        const char* refusal; // empty: read whole
    } cases[] = {
        {"on one element", "<a xmlns:p='1' xmlns:q='2' xmlns='3'/>", nullptr, perElement},
        {"in scope", "<a xmlns:p='1' xmlns:q='2'><b xmlns:r='3'><c xmlns:s='4' xmlns:t='5'/></b></a>",
         nullptr, inScope},
        {"nested", "<a xmlns='1'><b xmlns='1'><c xmlns='1'><d xmlns='1'></d></c></b></a>", nullptr, nested},
        {"ended with their elements",
         "<a xmlns:p='1' xmlns:q='2'>" + repeated("<b xmlns:r='3' xmlns:s='4'><c/></b><d xmlns='5'/>", 5) +
             "</a>",
         nullptr, ""},
        {"NEL, on one element", utf8 + "<a" + nel + "xmlns:p='1'" + nel + "xmlns:q='2'" + nel + "xmlns='3'/>",
         nullptr, perElement},
        {"LSEP, on one element",
         utf8 + "<a" + lsep + "xmlns:p='1'" + lsep + "xmlns:q='2'" + lsep + "xmlns='3'/>", nullptr,
         perElement},
        {"NEL, nested",
         utf8 + "<a" + nel + "xmlns='1'><b" + nel + "xmlns='1'><c" + nel + "xmlns='1'><d" + nel +
             "xmlns='1'/></c></b></a>",
         nullptr, nested},
        {"0x85 in ISO-8859-1, on one element", latin1 + "<a\x85xmlns:p='1'\x85xmlns:q='2'\x85xmlns='3'/>",
         nullptr, perElement},
        {"0x85, ISO-8859-1 forced, ended with their elements",
         "<?xml version='1.1'?><a\x85xmlns:p='1'\x85xmlns:q='2'><b\x85xmlns:r='3'\x85xmlns:s='4'\x85/>"
         "<c\x85xmlns:t='5'/></a>",
         u"ISO-8859-1", ""},
        {"0x85, ISO-8859-1 forced, in scope",
         "<?xml version='1.1'?><a\x85xmlns:p='1'\x85xmlns:q='2'><b\x85xmlns:r='3'>"
         "<c\x85xmlns:s='4'\x85xmlns:t='5'/></b></a>",
         u"ISO-8859-1", inScope},
        {"0x85, ISO-8859-1 forced, nested",
         "<?xml version='1.1'?><a\x85xmlns='1'><b\x85xmlns='1'><c\x85xmlns='1'><d\x85xmlns='1'/></c></b></a>",
         u"ISO-8859-1", nested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOf(c.document, bounds, c.forcedEncoding), c.refusal);
    }
}

} // namespace

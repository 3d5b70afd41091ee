// The names and namespace declarations the parser reports, counted as they arrive in the HVX
// handler: what each bound refuses, in every version of XML and encoding the parser reads, and
// names made to share the parser's hash buckets.
#include "files/ParserHashTable.h"
#include "files/XercesHvxHandler.h"
#include "files/XercesSetup.h"
#include "testsupport/WideText.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLString.hpp>

namespace {

// The refusal of a document read by a reader made for it and the handler given, empty when the
// whole document was read.
std::string refusalWith(XercesHvxHandler& handler, const std::string& document,
                        const char16_t* forcedEncoding = nullptr) {
    xercessetup::ensureInitialized();
    const xercessetup::ReaderPtr reader = xercessetup::createHardenedReader();
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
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

std::string refusalOf(const std::string& document, const char16_t* forcedEncoding = nullptr) {
    XercesHvxHandler handler;
    return refusalWith(handler, document, forcedEncoding);
}

// Elements one after another, each made from its number.
std::string numbered(std::size_t count, const std::function<std::string(const std::string&)>& element) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += element(std::to_string(i));
    return text;
}

std::string repeated(const std::string& text, std::size_t times) {
    return numbered(times, [&](const std::string&) { return text; });
}

// Namespace declarations of prefixes first to first + count - 1, each after the separator.
std::string declarations(std::size_t first, std::size_t count, const std::string& separator = " ") {
    return numbered(count, [&](const std::string& i) {
        return separator + "xmlns:p" + std::to_string(first + std::stoul(i)) + "='u'";
    });
}

// Names the parser hashes alike: "az" and "bT" give the same hash after the same start, so every
// choice of blocks does.
std::string collidingName(const std::string& start, std::size_t choice, std::size_t blocks = 10) {
    std::string name = start;
    for (std::size_t block = 0; block < blocks; ++block)
        name += (choice >> block) & 1 ? "az" : "bT";
    return name;
}

std::string colliding(std::size_t count, const std::function<std::string(const std::string&)>& make) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += make(collidingName("", i));
    return text;
}

const char* const tooMany = "The file holds more than 1024 distinct names (element and attribute names, "
                            "namespace prefixes and URIs)";

TEST(XmlNameBounds, RefusesTheFirstNamePastTheBound) {
    const char* const tooLong = "The file holds distinct names (element and attribute names, namespace "
                                "prefixes and URIs) longer than 65536 characters in all";
    const std::string longName(700, 'n');
    struct Case {
        const char* what;
        std::string document;
        const char* refusal; // empty: read whole
    } cases[] = {
        {"distinct element names", "<a>" + numbered(1024, [](auto& i) { return "<n" + i + "/>"; }) + "</a>",
         tooMany},
        {"distinct prefixes",
         "<a>" + numbered(512, [](auto& i) { return "<p" + i + ":a xmlns:p" + i + "='u'/>"; }) + "</a>",
         tooMany},
        {"distinct URIs", "<a>" + numbered(1024, [](auto& i) { return "<a xmlns='" + i + "'/>"; }) + "</a>",
         tooMany},
        {"distinct attribute names",
         "<a>" + numbered(1023, [](auto& i) { return "<b x" + i + "=''/>"; }) + "</a>", tooMany},
        {"the same attribute name on distinct elements",
         "<a>" + numbered(512, [](auto& i) { return "<e" + i + " x=''/>"; }) + "</a>", tooMany},
        {"repeated names count once",
         "<a xmlns:p='u'>" +
             repeated(numbered(500, [](auto& i) { return "<n" + i + " x='1'><p:c/></n" + i + ">"; }), 3) +
             "</a>",
         ""},
        {"long distinct names",
         "<a>" + numbered(100, [&](auto& i) { return "<" + longName + i + "/>"; }) + "</a>", tooLong},
        // What is kept for an attribute counts, not only its name.
        {"a long element name with attributes",
         "<" + std::string(60'000, 'n') +
             numbered(1000, [](auto& i) { return " a" + std::string(3 - i.size(), '0') + i + "=''"; }) + "/>",
         tooLong},
        {"UTF-16LE distinct element names",
         "\xFF\xFE" + testsupport::wideText(
                          "<a>" + numbered(1024, [](auto& i) { return "<n" + i + "/>"; }) + "</a>", 2, false),
         tooMany},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOf(c.document), c.refusal);
    }
}

// Namespace declarations on one element, in scope at once and on nested elements, each ended with
// its element; XML 1.1 separates them also by NEL and LSEP, and so does the byte 0x85 in an
// ISO-8859-1 document, declared or forced.
TEST(XmlNameBounds, BoundsNamespaceDeclarationsHoweverSeparated) {
    const char* const perElement = "The file holds an element with more than 16 namespace declarations";
    const char* const inScope = "The file holds more than 64 namespace declarations in scope at once";
    const char* const nested = "The file holds namespace declarations on more than 16 nested elements";
    const std::string utf8 = "<?xml version='1.1' encoding='UTF-8'?>";
    const std::string latin1 = "<?xml version='1.1' encoding='ISO-8859-1'?>";
    const std::string xml11 = "<?xml version='1.1'?>";
    const std::string nel = "\xC2\x85";
    const std::string lsep = "\xE2\x80\xA8";
    // Elements of 16 declarations each, nested; the last one declares one more.
    const auto fullLevels = [](const std::string& separator) {
        return numbered(
                   4, [&](auto& i) { return "<n" + declarations(16 * std::stoul(i), 16, separator) + ">"; }) +
               "<n" + separator + "xmlns:q='u'/></n></n></n></n>";
    };
    // Elements each declaring a namespace, nested as deep as asked.
    const auto nestedLevels = [](std::size_t levels, const std::string& separator) {
        return repeated("<n" + separator + "xmlns='1'>", levels) + repeated("</n>", levels);
    };
    // Declarations ended with their elements: what would stay in scope when they did not end
    // passes every bound.
    const auto ended = [&](const std::string& separator) {
        return "<a" + declarations(0, 2, separator) + ">" +
               repeated("<b" + declarations(2, 16, separator) + "><c/></b>" + nestedLevels(15, separator),
                        10) +
               "</a>";
    };
    struct Case {
        const char* what;
        std::string document;
        const char16_t* forcedEncoding;
        const char* refusal; // empty: read whole
    } cases[] = {
        {"on one element", "<a" + declarations(0, 17) + "/>", nullptr, perElement},
        {"in scope", fullLevels(" "), nullptr, inScope},
        {"nested", nestedLevels(17, " "), nullptr, nested},
        {"ended with their elements", ended(" "), nullptr, ""},
        {"NEL, on one element", utf8 + "<a" + declarations(0, 17, nel) + "/>", nullptr, perElement},
        {"LSEP, on one element", utf8 + "<a" + declarations(0, 17, lsep) + "/>", nullptr, perElement},
        {"LSEP, in scope", utf8 + fullLevels(lsep), nullptr, inScope},
        {"NEL, nested", utf8 + nestedLevels(17, nel), nullptr, nested},
        {"NEL, ended with their elements", utf8 + ended(nel), nullptr, ""},
        {"0x85 in ISO-8859-1, on one element", latin1 + "<a" + declarations(0, 17, "\x85") + "/>", nullptr,
         perElement},
        {"0x85, ISO-8859-1 forced, ended with their elements", xml11 + ended("\x85"), u"ISO-8859-1", ""},
        {"0x85, ISO-8859-1 forced, in scope", xml11 + fullLevels("\x85"), u"ISO-8859-1", inScope},
        {"0x85, ISO-8859-1 forced, nested", xml11 + nestedLevels(17, "\x85"), u"ISO-8859-1", nested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOf(c.document, c.forcedEncoding), c.refusal);
    }
}

// The refusals of a bucket of the parser's tables holding too many names.
const char* const elements =
    "The file holds more than 12 element names that the XML parser files under one hash";
const char* const attributes =
    "The file holds more than 24 attribute names on one element that the XML parser files under one hash";
const char* const prefixes =
    "The file holds more than 12 namespace prefixes that the XML parser files under one hash";
const char* const uris =
    "The file holds more than 12 namespace URIs that the XML parser files under one hash";

// The parser's tables of names: a bucket holds at most 12 names (24 attribute names of one tag),
// however the names were chosen, and names as files hold them are read.
TEST(XmlNameBounds, RefusesNamesSharingTheParsersHashBuckets) {
    // Names whose hashes differ but fall in one bucket once the element table has grown to 1,919
    // buckets, after 720 names.
    std::string sharingOnlyGrown;
    const std::uint64_t bucket = ParserHashTable::hashOf(u"m0") % 1919;
    for (std::size_t i = 0, found = 0; found < 13; ++i) {
        const std::string name = "m" + std::to_string(i);
        if (ParserHashTable::hashOf(QString::fromStdString(name).toStdU16String()) % 1919 == bucket) {
            sharingOnlyGrown += "<" + name + "/>";
            ++found;
        }
    }
    // 40 namespaces, one local name in each, in a tag of over 100 attributes.
    const auto ownNamespaces = [](std::size_t first, std::size_t count) {
        return numbered(count, [&](auto& i) {
            const std::string n = std::to_string(first + std::stoul(i));
            return " xmlns:p" + n + "='u" + n + "'";
        });
    };
    const std::string oneLocalName = "<a" + ownNamespaces(0, 16) + "><b" + ownNamespaces(16, 16) + "><c" +
                                     ownNamespaces(32, 8) +
                                     numbered(40, [](auto& i) { return " p" + i + ":x=''"; }) +
                                     numbered(70, [](auto& i) { return " y" + i + "=''"; }) + "/></b></a>";
    struct Case {
        const char* what;
        std::string document;
        const char* refusal; // empty: read whole
    } cases[] = {
        {"element names", "<a>" + colliding(13, [](auto& n) { return "<x" + n + "/>"; }) + "</a>", elements},
        {"attribute names of one tag", "<a" + colliding(25, [](auto& n) { return " x" + n + "=''"; }) + "/>",
         attributes},
        {"namespace prefixes",
         "<a>" + colliding(13, [](auto& n) { return "<p" + n + ":a xmlns:p" + n + "='u'/>"; }) + "</a>",
         prefixes},
        {"namespace URIs", "<a>" + colliding(13, [](auto& n) { return "<a xmlns='u" + n + "'/>"; }) + "</a>",
         uris},
        {"names sharing a bucket only in the grown table",
         "<a>" + numbered(800, [](auto& i) { return "<n" + i + "/>"; }) + sharingOnlyGrown + "</a>",
         elements},
        {"one local name in many namespaces", oneLocalName, attributes},
        {"as many as a bucket holds, repeated",
         "<a>" +
             repeated(colliding(12,
                                [](auto& n) {
                                    return "<x" + n +
                                           colliding(24, [](auto& m) { return " y" + m + "=''"; }) + "/>";
                                }),
                      50) +
             "</a>",
         ""},
        {"numbered names of every kind",
         "<a" + declarations(0, 16) + ">" +
             numbered(200,
                      [](auto& i) {
                          return "<p" + std::to_string(std::stoul(i) % 16) + ":n" + i + " a" + i + "=''/>";
                      }) +
             numbered(100, [](auto& i) { return "<b xmlns='urn:" + i + "'/>"; }) + "<c" +
             numbered(300, [](auto& i) { return " x" + i + "=''"; }) + "/></a>",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOf(c.document), c.refusal);
    }
}

// The first count names start + number (numbers from 0) whose hashes differ but fall in one bucket
// of a table of the parser's size: a table of another size spreads them.
// Given an anchor, the names share its bucket.
std::vector<std::string> sharingBucketOf(std::size_t buckets, const std::string& start, std::size_t count,
                                         const std::string& anchor = {}) {
    const auto hash = [](const std::string& name) {
        return ParserHashTable::hashOf(std::u16string(name.begin(), name.end()));
    };
    const std::uint64_t bucket = hash(anchor.empty() ? start + "0" : anchor) % buckets;
    std::vector<std::string> names;
    std::vector<std::uint64_t> hashes;
    for (std::size_t i = 0; names.size() < count; ++i) {
        const std::string name = start + std::to_string(i);
        const std::uint64_t h = hash(name);
        if (h % buckets == bucket && std::find(hashes.begin(), hashes.end(), h) == hashes.end()) {
            names.push_back(name);
            hashes.push_back(h);
        }
    }
    return names;
}

std::string eachOf(const std::vector<std::string>& names,
                   const std::function<std::string(const std::string&)>& make) {
    std::string text;
    for (const std::string& name : names)
        text += make(name);
    return text;
}

// Names whose hashes differ and that share a bucket only at the sizes the parser gives its tables:
// when first made (element names 29 buckets, prefixes and URIs 109, one tag's attributes 7), once
// grown (at three quarters full to 2n + 1; attributes at four a bucket to 8n + 1), and again at the
// first size in the next document.
TEST(XmlNameBounds, CountsBucketsAtTheParsersTableSizes) {
    const auto element = [](auto& n) { return "<" + n + "/>"; };
    const auto attribute = [](auto& n) { return " " + n + "=''"; };
    const auto prefix = [](auto& n) { return "<" + n + ":a xmlns:" + n + "='u'/>"; };
    const auto uri = [](auto& n) { return "<a xmlns='" + n + "'/>"; };
    // Past three quarters of 109: the pools grow to 219 buckets. Past 28 attributes, one tag's table
    // grows to 57.
    const std::string grownPrefixes =
        numbered(90, [](auto& i) { return "<q" + i + ":a xmlns:q" + i + "='u'/>"; });
    const std::string grownUris = numbered(90, [](auto& i) { return "<a xmlns='v" + i + "'/>"; });
    const std::string grownAttributes = numbered(29, [](auto& i) { return " b" + i + "=''"; });
    struct Case {
        const char* what;
        std::string document;
        const char* refusal;
    } cases[] = {
        {"element names", "<a>" + eachOf(sharingBucketOf(29, "e", 13), element) + "</a>", elements},
        {"attribute names of one tag", "<a" + eachOf(sharingBucketOf(7, "x", 25), attribute) + "/>",
         attributes},
        {"namespace prefixes", "<a>" + eachOf(sharingBucketOf(109, "p", 13), prefix) + "</a>", prefixes},
        {"namespace URIs", "<a>" + eachOf(sharingBucketOf(109, "u", 13), uri) + "</a>", uris},
        {"namespace prefixes, grown",
         "<a>" + grownPrefixes + eachOf(sharingBucketOf(219, "p", 13), prefix) + "</a>", prefixes},
        {"namespace URIs, grown", "<a>" + grownUris + eachOf(sharingBucketOf(219, "u", 13), uri) + "</a>",
         uris},
        {"attribute names of one tag, grown",
         "<a" + grownAttributes + eachOf(sharingBucketOf(57, "x", 25), attribute) + "/>", attributes},
        {"element names, grown",
         "<a>" + numbered(30, [](auto& i) { return "<n" + i + "/>"; }) +
             eachOf(sharingBucketOf(59, "e", 13), element) + "</a>",
         elements},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOf(c.document), c.refusal);
    }

    // A document that grew every table, then one whose names share buckets of the first sizes: the
    // parser of each document starts its tables anew.
    const std::string grewAll = "<a" + grownAttributes + ">" + grownPrefixes + grownUris +
                                numbered(30, [](auto& i) { return "<n" + i + "/>"; }) + "</a>";
    const Case next[] = {
        {"element names in the next document", "<a>" + eachOf(sharingBucketOf(29, "e", 13), element) + "</a>",
         elements},
        {"attribute names in the next document", "<a" + eachOf(sharingBucketOf(7, "x", 25), attribute) + "/>",
         attributes},
        {"prefixes in the next document", "<a>" + eachOf(sharingBucketOf(109, "p", 13), prefix) + "</a>",
         prefixes},
        {"URIs in the next document", "<a>" + eachOf(sharingBucketOf(109, "u", 13), uri) + "</a>", uris},
    };
    for (const Case& c : next) {
        SCOPED_TRACE(c.what);
        XercesHvxHandler handler;
        EXPECT_EQ(refusalWith(handler, grewAll), "");
        EXPECT_EQ(refusalWith(handler, c.document), c.refusal);
    }
}

// The parser's pools hold names of their own before the document's: the prefixes "", "xml" and
// "xmlns" in its element stack's pool, and the empty URI, its name for unknown URIs, the xml and
// xmlns namespaces and the schema instance namespace in its URI pool. Names sharing a bucket with
// one of them are refused one earlier.
TEST(XmlNameBounds, CountsTheNamesThePoolsHoldFirst) {
    const auto prefix = [](auto& n) { return "<" + n + ":a xmlns:" + n + "='u'/>"; };
    const auto uri = [](auto& n) { return "<a xmlns='" + n + "'/>"; };
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::function<std::string(const std::string&)> make;
        const char* refusal;
    } cases[] = {
        {"11 prefixes beside xml", sharingBucketOf(109, "p", 11, "xml"), prefix, ""},
        {"12 prefixes beside xml", sharingBucketOf(109, "p", 12, "xml"), prefix, prefixes},
        {"12 prefixes beside xmlns", sharingBucketOf(109, "p", 12, "xmlns"), prefix, prefixes},
        {"11 URIs beside the xml namespace",
         sharingBucketOf(109, "u", 11, "http://www.w3.org/XML/1998/namespace"), uri, ""},
        {"12 URIs beside the xml namespace",
         sharingBucketOf(109, "u", 12, "http://www.w3.org/XML/1998/namespace"), uri, uris},
        {"12 URIs beside the schema instance namespace",
         sharingBucketOf(109, "u", 12, "http://www.w3.org/2001/XMLSchema-instance"), uri, uris},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOf("<a>" + eachOf(c.names, c.make) + "</a>"), c.refusal);
    }
}

// The table's buckets are the parser's: its hash, reduced by its table sizes.
TEST(XmlNameBounds, HashesNamesAsTheParser) {
    for (const std::u16string& name :
         {std::u16string(u""), std::u16string(u"a"), std::u16string(u"PersonBackgroundInfo"),
          std::u16string(300, u'\u00e4') + u"x", std::u16string(5000, u'z')}) {
        for (const XMLSize_t buckets : {7u, 29u, 109u, 1919u, 3657u})
            EXPECT_EQ(ParserHashTable::hashOf(name) % buckets,
                      xercesc::XMLString::hash(name.c_str(), buckets));
    }
}

} // namespace

// The stream in front of the XML parser: what it refuses, what it hands on unchanged, and CDATA
// sections cut without changing their text.
#include "files/XmlBoundsStream.h"

#include "files/XercesSetup.h"
#include "testsupport/WideText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

namespace {

using testsupport::wideText;

// Hands the bytes on a few at a time, so units and constructs arrive split.
class TrickleStream : public xercesc::BinInputStream {
public:
    // The default piece of 3 bytes is no multiple of 2 or 4, so two-byte and four-byte units also
    // arrive split. A piece of 0 would make every read return 0, which a caller takes for the end
    // of the input.
    explicit TrickleStream(std::string bytes, std::size_t piece = 3)
        : bytes_(std::move(bytes)), piece_(piece) {}
    // Counts the bytes given out so far, which lets a test compare how far the source was drawn
    // with what the stream handed on.
    XMLFilePos curPos() const override { return at_; }
    // Gives the smallest of the piece, the room and the rest, and 0 once the bytes are used up.
    // at_ never passes the size of bytes_, so the subtraction cannot wrap.
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        ++reads;
        const std::size_t count = std::min<std::size_t>({piece_, maxToRead, bytes_.size() - at_});
        // At the end at_ equals the size, which std::string::copy accepts and answers with no
        // bytes; it throws only for a position beyond that.
        bytes_.copy(reinterpret_cast<char*>(toFill), count, at_);
        at_ += count;
        return count;
    }
    const XMLCh* getContentType() const override { return nullptr; }

    // Counts the calls, including those that return 0 at the end; a bound set on it has to leave
    // room for them.
    std::size_t reads = 0;

private:
    std::string bytes_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

// The bounds are small so that short literals can pass them. The declaration has its own bound of
// 64: even <?xml version="1.0"?> has 21 characters and would not fit the 16 of an instruction.
// Members not set here keep the defaults of XmlBounds.
XmlBounds smallBounds() {
    XmlBounds bounds;
    bounds.tag = 16;
    bounds.comment = 16;
    bounds.instruction = 16;
    bounds.reference = 8;
    bounds.outsideRoot = 16;
    // Three open elements are allowed and a fourth start tag is refused, but an empty element
    // inside the third still passes, as the cases below show.
    bounds.depth = 3;
    bounds.cdataPiece = 8;
    bounds.cdataHardLimit = 32;
    bounds.declaration = 64;
    return bounds;
}

// After a refusal, output still holds what was handed on before it, so only an empty refusal makes
// output comparable with the whole input.
struct Passed {
    std::string refusal; // empty when the whole input went through
    std::string output;
};

// How the input reaches the stream: a few bytes a read, so that units and constructs arrive
// split, or all of it in one read, so that one read runs through many constructs.
enum class Reads { Trickle, Whole };

// Reads the stream to its end or its first refusal. Only XmlBoundExceeded is turned into a result;
// any other exception leaves the function and fails the test.
Passed passThrough(const std::string& input, const std::string& forcedEncoding = {},
                   const XmlBounds& bounds = smallBounds(), Reads reads = Reads::Trickle) {
    xercessetup::ensureInitialized();
    // One more than the input's size keeps the piece, and the buffer made from it below, above
    // zero for an empty input.
    const std::size_t piece = reads == Reads::Trickle ? 3 : input.size() + 1;
    XmlBoundsStream stream(std::make_unique<TrickleStream>(input, piece), forcedEncoding, bounds);
    Passed passed;
    try {
        // Room for 5 bytes is no multiple of 2 or 4 either, so the output side too is asked for
        // lengths that end within a unit.
        std::vector<XMLByte> buffer(reads == Reads::Trickle ? 5 : piece);
        while (const XMLSize_t count = stream.readBytes(buffer.data(), buffer.size()))
            passed.output.append(reinterpret_cast<const char*>(buffer.data()), count);
    } catch (const XmlBoundExceeded& refusal) {
        passed.refusal = refusal.what();
    }
    return passed;
}

// Tag bounds count the brackets: "<", 13 letters and "/>" make 16 and pass, 14 letters make 17 and
// are refused. The XML declaration is counted after its "<?" and with its "?>": 17 characters, 45
// spaces and 2 more make 64. The inputs need not be well-formed, since no parser reads them here.
TEST(XmlBoundsStream, RefusesEachConstructPastItsBound) {
    // Twenty characters pass the bounds of 16 and 8 by themselves, whatever markup stands around
    // them.
    const std::string longer(20, 'v');
    struct Case {
        const char* what;
        std::string input;
        const char* refusal; // empty: handed on unchanged
    } cases[] = {
        {"constructs within their bounds",
         "<?xml version=\"1.0\"?><a x='1'><!--c--><?p d?>&amp;<![CDATA[x]]><b/></a>", ""},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", ""},
        {"attribute value", "<a x=\"" + longer + "\"/>",
         "The file holds an element tag longer than 16 characters"},
        {"'>' inside an attribute value", "<a x=\">" + longer + "\"/>", "an element tag longer than 16"},
        {"element name", "<" + longer + "/>", "an element tag longer than 16"},
        {"tag of 16 characters", "<a><" + std::string(13, 'b') + "/></a>", ""},
        {"tag of 17 characters", "<a><" + std::string(14, 'b') + "/></a>", "an element tag longer than 16"},
        {"end tag of 17 characters", "<a></" + std::string(14, 'a') + "></a>",
         "an element tag longer than 16"},
        {"end tag", "<a></" + longer + ">", "an element tag longer than 16"},
        {"comment", "<a><!--" + longer + "--></a>", "The file holds a comment longer than 16 characters"},
        {"comment whose end is not \"->\"", "<a><!--->" + longer + "--></a>", "a comment longer than 16"},
        {"processing instruction", "<a><?p " + longer + "?></a>",
         "The file holds a processing instruction longer than 16 characters"},
        {"reference", "<a>&" + longer + ";</a>", "The file holds a reference longer than 8 characters"},
        {"text before the root", std::string(20, ' ') + "<a/>",
         "The file holds text outside the root element longer than 16 characters"},
        {"text after the root", "<a/>" + std::string(20, '\n'), "text outside the root element"},
        {"nesting", "<a><a><a><a>", "The file holds elements nested deeper than 3 levels"},
        {"siblings are no nesting", "<a><b/><b></b><b/><b></b></a>", ""},
        {"empty element at the deepest level", "<a><a><a><b/><b /></a></a></a>", ""},
        {"document type", "<!DOCTYPE a []><a/>",
         "The file holds a document type declaration; measurement files have none"},
        {"markup declaration in the content", "<a><!ENTITY x \"y\"></a>", "document type declaration"},
        {"CDATA without a place to cut", "<a><![CDATA[" + std::string(40, ']') + "]]></a>",
         "The file holds a CDATA section without a place to cut it longer than 32 bytes"},
        {"declared Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", ""},
        {"declared windows-1252", "<?xml version='1.0' encoding='windows-1252'?><a/>", ""},
        {"declared EBCDIC", "<?xml version=\"1.0\" encoding=\"IBM037\"?><a/>",
         "The encoding \"IBM037\" is not supported"},
        {"declared UTF-16 in 8-bit text", "<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><a/>",
         "The encoding \"UTF-16LE\" is not supported"},
        {"EBCDIC signature", "\x4C\x6F\xA7\x94\x93\x40",
         "The file is encoded in EBCDIC, which is not supported"},
        {"long XML declaration", "<?xml version=\"1.0\"" + std::string(80, ' ') + "encoding=\"IBM037\"?><a/>",
         "The XML declaration is longer than 64 characters"},
        {"XML declaration of 64 characters after its \"<?\"",
         "<?xml version='1.0'" + std::string(45, ' ') + "?><a/>", ""},
        {"XML declaration of 65 characters after its \"<?\"",
         "<?xml version='1.0'" + std::string(46, ' ') + "?><a/>",
         "The XML declaration is longer than 64 characters"},
        {"unclosed quote in the XML declaration",
         "<?xml version=\"1.0\" encoding=\"UTF-8?><a>" + std::string(80, 'x') + "</a>",
         "The XML declaration is longer than 64 characters"},
        {"\"?>\" inside a quoted declaration value", "<?xml version='1.0?>' encoding=\"IBM037\"?><a/>",
         "The encoding \"IBM037\" is not supported"},
        {"\"?>\" ends an instruction that is no declaration", "<?xmlx a='?>" + std::string(80, 'x') + "<a/>",
         "text outside the root element"},
        {"UTF-16LE comment", "\xFF\xFE" + wideText("<a><!--" + longer + "--></a>", 2, false),
         "a comment longer than 16"},
        {"UTF-16BE attribute without a mark", wideText("<a x=\"" + longer + "\"/>", 2, true),
         "an element tag longer than 16"},
        {"UTF-16LE declaring UTF-16", wideText("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", 2, false),
         ""},
        {"UTF-16LE declaring UTF-8", wideText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", 2, false),
         "The encoding \"UTF-8\" is not supported"},
        {"UCS-4 instruction", wideText("<a><?p " + longer + "?></a>", 4, true),
         "a processing instruction longer than 16"},
    };
    for (const Reads reads : {Reads::Trickle, Reads::Whole}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (reads == Reads::Trickle ? ", trickled" : ", in one read"));
            const Passed passed = passThrough(c.input, {}, smallBounds(), reads);
            // An input within its bounds must come out byte for byte, including its byte-order
            // mark and a CDATA section too short to be cut.
            if (*c.refusal == '\0') {
                EXPECT_EQ(passed.refusal, "");
                EXPECT_EQ(passed.output, c.input);
            } else {
                // The expected text may be just a part of the message, so one case per kind spells
                // out more of it and the others stay short.
                EXPECT_NE(passed.refusal.find(c.refusal), std::string::npos) << passed.refusal;
            }
        }
    }
}

// Comments and instructions reach no handler: the stream asks whether to stop before each read
// after the first, and hands on nothing more once asked to stop.
TEST(XmlBoundsStream, StopsWithinAReadWhateverTheInputHolds) {
    // At 64 KiB a read, 16 MiB takes over 256 reads, so a stop after four cannot be mistaken for
    // the end of the document.
    constexpr std::size_t documentBytes = 16 << 20;
    constexpr std::size_t readBytes = 64 << 10;
    for (const std::string construct : {"<?p x?>", "<!--x-->"}) {
        SCOPED_TRACE(construct);
        std::string document = "<a>";
        while (document.size() < documentBytes)
            document += construct;
        document += "</a>";
        std::size_t asked = 0;
        // The first read asks nothing. The questions before reads two, three and four answer no,
        // and the fourth question, before read five, answers yes: four questions and four full
        // reads, 262,144 bytes.
        XmlBoundsStream stream(std::make_unique<TrickleStream>(document, readBytes), {}, {},
                               [&] { return ++asked > 3; });
        std::vector<XMLByte> buffer(readBytes);
        // Declared outside the loop so that the count outlasts the exception that ends it.
        std::size_t handedOn = 0;
        EXPECT_THROW(while (const XMLSize_t count = stream.readBytes(buffer.data(), buffer.size()))
                         handedOn += count,
                     XmlReadingStopped);
        EXPECT_EQ(asked, 4u);
        EXPECT_EQ(handedOn, 4 * readBytes);
    }
}

// Text of two bytes a unit goes through the stream's own buffer, filled from the source 64 KiB at a
// time whatever the source would give: a long document takes few reads of the source, and the
// stream is never more than one read ahead of what it handed on when a stop is asked.
TEST(XmlBoundsStream, ReadsWideTextInReadsOf64KiB) {
    constexpr std::size_t documentBytes = 1 << 20;
    constexpr std::size_t readBytes = 64 << 10;
    std::string ascii = "<a>";
    // Half the size is enough because each character becomes two bytes.
    while (ascii.size() < documentBytes / 2)
        ascii += "<!--x-->";
    const std::string document = "\xFF\xFE" + wideText(ascii + "</a>", 2, false);
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped at the tenth question" : "read whole");
        // The source would give the whole document in one read, so only the size the stream asks
        // for limits what it takes.
        auto source = std::make_unique<TrickleStream>(document, document.size());
        // Taken before the pointer is moved; the move leaves the object where it is, so the
        // reference holds as long as the stream keeps its source.
        const TrickleStream& read = *source;
        std::size_t asked = 0;
        // With stop false the && leaves asked untouched and never stops the stream.
        XmlBoundsStream stream(std::move(source), {}, {}, [&] { return stop && ++asked > 9; });
        std::vector<XMLByte> buffer(16 << 10);
        std::size_t handedOn = 0;
        try {
            while (const XMLSize_t count = stream.readBytes(buffer.data(), buffer.size()))
                handedOn += count;
        } catch (const XmlReadingStopped&) {
        }
        if (stop) {
            // The first read asks nothing and nine questions answer no, so ten reads of 16 KiB go
            // through, 163,840 bytes.
            EXPECT_EQ(handedOn, 10 * buffer.size());
            // Three fills of 64 KiB, 196,608 bytes, would cover that and stay within the 229,376
            // allowed; a stream that drew the whole document would fail.
            EXPECT_LE(read.curPos(), handedOn + readBytes);
        } else {
            EXPECT_EQ(handedOn, document.size());
            // The document is 1,048,592 bytes, which gives 16 + 3 = 19 reads at most. The 3 leave
            // room for the short last fill and for reads that find the end. Passing on the
            // caller's 16 KiB reads would take 65.
            EXPECT_LE(read.reads, document.size() / readBytes + 3);
        }
    }
}

// A forced encoding is the one the parser reads with, whatever the first bytes say.
TEST(XmlBoundsStream, ForcedEncodingDecidesTheUnits) {
    const std::string utf16Mark = "\xFF\xFE";
    // Read as ISO-8859-1 the two mark bytes are characters and the comment is found in single
    // bytes; units of two bytes would hide its "<!--".
    EXPECT_NE(passThrough(utf16Mark + "<a><!--" + std::string(20, 'c') + "--></a>", "ISO-8859-1").refusal,
              "");
    EXPECT_EQ(passThrough(utf16Mark + "<a/>", "ISO-8859-1").refusal, "");
    EXPECT_EQ(passThrough("<a/>", "UTF-16").refusal, "The encoding \"UTF-16\" is not supported");
    // The declaration is still read as the parser reads it; only its encoding does not count.
    EXPECT_EQ(passThrough("<?xml version='1.0' encoding='IBM037'?><a/>", "ISO-8859-1").refusal, "");
    // The quote before UTF-8 never closes, so the "?>" inside it does not end the declaration, and
    // the 80 letters carry it past 64.
    EXPECT_EQ(
        passThrough("<?xml version='1.0' encoding='UTF-8?><a>" + std::string(80, 'x') + "</a>", "ISO-8859-1")
            .refusal,
        "The XML declaration is longer than 64 characters");
}

class TextCollector : public xercesc::DefaultHandler {
public:
    // Appends because a parser may report one text in several calls, and cut sections make that
    // likelier.
    void characters(const XMLCh* chars, XMLSize_t length) override { text.append(chars, length); }
    // A cut that broke the syntax thus ends the parse with an exception and cannot pass as shorter
    // text.
    void fatalError(const xercesc::SAXParseException& exception) override { throw exception; }
    std::u16string text;
};

// The input source reads the document's bytes in place, so the string has to live until parse
// returns; the collector has to as well.
std::u16string parsedText(const std::string& document) {
    xercessetup::ensureInitialized();
    const xercessetup::ReaderPtr reader = xercessetup::createHardenedReader();
    TextCollector collector;
    reader->setContentHandler(&collector);
    reader->setErrorHandler(&collector);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.data()), document.size(),
                                      u"test.xml");
    reader->parse(source);
    return collector.text;
}

// Long sections are cut before ASCII characters only; the parser reads the same text.
TEST(XmlBoundsStream, LongCdataSectionsAreCutWithTheirTextKept) {
    // Each text is longer than the piece of 8 bytes. The second puts brackets near the cuts and
    // right before the closing "]]>". The third opens with five two-byte letters, 10 bytes without
    // an ASCII character, so the first place to cut lies past the piece but well below the hard
    // limit of 32.
    const std::string texts[] = {
        std::string(30, 'x'),
        "xxxxxxxx]]yyyyyyyy]zzzzzzzz]]]",
        "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4xxxx\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4yyyy",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string document =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><![CDATA[" + text + "]]></a>";
        const Passed passed = passThrough(document);
        ASSERT_EQ(passed.refusal, "");
        // Without a cut the comparison of texts below would hold trivially, so this makes sure one
        // was made.
        EXPECT_NE(passed.output.find("]]><![CDATA["), std::string::npos);
        EXPECT_EQ(parsedText(passed.output), parsedText(document));
    }
    const std::string utf16 =
        "\xFF\xFE" + wideText("<a><![CDATA[" + std::string(30, 'x') + "]]></a>", 2, false);
    const Passed passed = passThrough(utf16);
    ASSERT_EQ(passed.refusal, "");
    // The text alone is compared here: in UTF-16 the inserted markup is two bytes a character, and
    // a search for its 8-bit form would not find it.
    EXPECT_EQ(parsedText(passed.output), std::u16string(30, u'x'));
}

} // namespace

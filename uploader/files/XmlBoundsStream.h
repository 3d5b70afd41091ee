#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <xercesc/util/BinInputStream.hpp>

// A document the bounds stream refuses to hand on; what() names the construct.
class XmlBoundExceeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How far each markup construct may run before the parser would have to hold it whole.
struct XmlBounds {
    std::size_t tag = 64 * 1024;         // a start or end tag with its name and attributes
    std::size_t comment = 64 * 1024;     // the text of one comment
    std::size_t instruction = 64 * 1024; // one processing instruction
    std::size_t reference = 1024;        // an entity or character reference, "&" to ";"
    std::size_t outsideRoot = 64 * 1024; // text in one run before or after the root element
    std::size_t depth = 256;             // elements open at once
    // A CDATA section is cut into sections of about this length (the text stays the same); one
    // that offers no place to cut by the hard limit is refused.
    std::size_t cdataPiece = 64 * 1024;
    std::size_t cdataHardLimit = 1024 * 1024;
    std::size_t declaration = 1024; // the XML declaration
};

// Stands in front of the parser's input and reads the markup as the parser will: it refuses a
// document type declaration, any tag, comment, processing instruction or reference longer than
// its bound, text outside the root element beyond its bound and elements nested too deep, and it
// cuts long CDATA sections into short ones, so the parser never holds more than a bound of any
// of them. The encoding is told from the first bytes as the parser tells it (UTF-8 and other
// 8-bit encodings, UTF-16 and UCS-4 in either byte order); an 8-bit document may declare only an
// encoding that keeps ASCII as it is, and a forced encoding must be one of those as well.
// readBytes throws XmlBoundExceeded.
class XmlBoundsStream : public xercesc::BinInputStream {
public:
    // forcedEncoding: the name the parser is told to use whatever the document says, or empty.
    XmlBoundsStream(std::unique_ptr<xercesc::BinInputStream> source, const std::string& forcedEncoding,
                    const XmlBounds& bounds = {});
    ~XmlBoundsStream() override;

    XMLFilePos curPos() const override { return position_; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override;
    const XMLCh* getContentType() const override { return nullptr; }

    // Whether an 8-bit document may use this encoding: one that keeps every ASCII byte as it is.
    static bool keepsAscii(const std::string& encodingName);

private:
    enum class State : std::uint8_t;

    bool detectEncoding();
    void feed(const std::uint8_t* bytes, std::size_t count);
    void feedBytes(const std::uint8_t* bytes, std::size_t count);
    void wideUnit(std::uint32_t c, const std::uint8_t* raw);
    std::size_t plainRun(const std::uint8_t* bytes, std::size_t count);
    void unit(std::uint32_t c);
    void afterLessThan(std::uint32_t c);
    void afterBang(std::uint32_t c);
    void inTag(std::uint32_t c);
    void inCdata(std::uint32_t c);
    void inDeclaration(std::uint32_t c);
    void checkDeclaredEncoding();
    void emitAscii(const char* text);
    void enter(State state);
    void leaveConstruct();
    void countAgainst(std::size_t bound, const char* what);
    [[noreturn]] void refuse(const std::string& why) const;

    std::unique_ptr<xercesc::BinInputStream> source_;
    XmlBounds bounds_;
    std::string forcedEncoding_;
    XMLFilePos position_ = 0;

    // Encoding: bytes per unit, byte order; told once from the first bytes.
    bool encodingKnown_ = false;
    std::size_t width_ = 1;
    bool bigEndian_ = false;
    std::vector<std::uint8_t> pendingRaw_; // bytes of a unit not complete yet, or before detection
    std::size_t bomUnits_ = 0;             // units of the byte-order mark still to pass

    // Markup state.
    State state_;
    bool entered_ = false;   // the current unit opened a construct
    bool cutBefore_ = false; // a CDATA section is to be cut before the current unit
    std::size_t length_ = 0; // units of the current construct
    std::uint32_t last_ = 0;
    std::uint32_t beforeLast_ = 0;
    std::size_t bangUnits_ = 0;
    std::uint32_t quote_ = 0;
    bool endTag_ = false;
    std::size_t depth_ = 0;
    bool atStart_ = true;
    std::string declaration_;

    std::vector<std::uint8_t> out_;
    std::size_t outBegin_ = 0;
    std::vector<std::uint8_t> in_;
    bool sourceEnded_ = false;
    std::string refusal_; // thrown by the next read
};

#pragma once

#include "files/XmlBounds.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <xercesc/util/BinInputStream.hpp>

// Thrown out of a read when the stream's stop check answers true.
class XmlReadingStopped : public std::exception {
public:
    const char* what() const noexcept override { return "the reading was stopped"; }
};

// Stands in front of the parser's input and reads the markup as the parser will: it refuses a
// document type declaration, any tag, comment, processing instruction or reference longer than
// its bound, text outside the root element beyond its bound and elements nested too deep, and it
// cuts long CDATA sections into short ones, so the parser never holds more than a bound of any
// of them. It reads only the characters that delimit them, which every version of XML and every
// encoding accepted here write alike; what the parser keeps of the names inside a tag is bounded
// where the parser reports them (XmlNameBounds). The encoding is told from the first bytes as the
// parser tells it (UTF-8 and other 8-bit encodings, UTF-16 and UCS-4 in either byte order); an 8-bit
// document may declare only an encoding that keeps ASCII as it is, and a forced encoding must be one
// of those as well. readBytes throws XmlBoundExceeded.
//
// The stream also asks its stop check before each read after the first, so that a reading is
// stopped within a read's worth of input whatever the input holds; readBytes then throws
// XmlReadingStopped.
class XmlBoundsStream : public xercesc::BinInputStream {
public:
    using StopCheck = std::function<bool()>;

    // forcedEncoding: the name the parser is told to use whatever the document says, or empty.
    XmlBoundsStream(std::unique_ptr<xercesc::BinInputStream> source, const std::string& forcedEncoding,
                    const XmlBounds& bounds = {}, StopCheck stopRequested = {});
    ~XmlBoundsStream() override;

    XMLFilePos curPos() const override { return position_; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override;
    const XMLCh* getContentType() const override { return nullptr; }

    // Whether an 8-bit document may use this encoding: one that keeps every ASCII byte as it is.
    static bool keepsAscii(const std::string& encodingName);

private:
    enum class State : std::uint8_t;

    bool take(const std::uint8_t* bytes, std::size_t got, bool inPlace);
    void detectEncoding(const std::uint8_t* first, std::size_t available);
    bool feed(const std::uint8_t* bytes, std::size_t count, bool inPlace);
    bool feedBytes(const std::uint8_t* bytes, std::size_t count, bool inPlace = false);
    void wideUnit(std::uint32_t c, const std::uint8_t* raw);
    std::size_t plainRun(const std::uint8_t* bytes, std::size_t count);
    void unit(std::uint32_t c);
    void afterLessThan(std::uint32_t c);
    void afterBang(std::uint32_t c);
    void inTag(std::uint32_t c);
    void inCdata(std::uint32_t c);
    void inInstruction(std::uint32_t c);
    void inDeclaration(std::uint32_t c);
    void endTag();
    void checkDeclaredEncoding();
    void emitAscii(const char* text);
    void enter(State state);
    void leaveConstruct();
    void countAgainst(std::size_t bound, const char* what);
    [[noreturn]] void refuse(const std::string& why) const;
    [[noreturn, gnu::cold, gnu::noinline]] void refuseLength(std::size_t bound, const char* what) const;
    [[noreturn, gnu::cold, gnu::noinline]] void refuseDepth() const;

    std::unique_ptr<xercesc::BinInputStream> source_;
    XmlBounds bounds_;
    std::string forcedEncoding_;
    StopCheck stopRequested_;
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
    std::string declaration_;    // the first instruction while it may be the XML declaration
    bool inDeclaration_ = false; // the first instruction is the XML declaration

    std::vector<std::uint8_t> out_;
    std::size_t outBegin_ = 0;
    std::vector<std::uint8_t> in_;
    bool sourceEnded_ = false;
    std::string refusal_; // thrown by the next read
};

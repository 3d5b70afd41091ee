#include "files/XmlBoundsStream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>

enum class XmlBoundsStream::State : std::uint8_t {
    Outside,        // before or after the root element
    Text,           // inside the root element
    LessThan,       // after "<"
    Bang,           // after "<!"
    CommentOpening, // after "<!-"
    Comment,        // after "<!--"
    CdataOpening,   // after "<!["
    Cdata,          // after "<![CDATA["
    Instruction,    // after "<?"
    Tag,            // a start or end tag after its "<"
    Reference,      // after "&"
};

namespace {

constexpr std::uint32_t lessThan = '<';
constexpr std::uint32_t greaterThan = '>';
constexpr std::size_t cdataKeywordUnits = 6; // "CDATA[" after "<!["
constexpr std::size_t readSize = 64 * 1024;
constexpr std::size_t signatureBytes = 4;
constexpr std::size_t declarationOpening = 4; // "xml" and a space after "<?"
const char* const cdataCut = "]]><![CDATA[";

bool isSpace(std::uint32_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The encodings a document read in two or four bytes a unit may declare without the parser
// reading it otherwise.
bool fitsWideUnits(const std::string& name, std::size_t width, bool bigEndian) {
    const std::string n = lowered(name);
    if (width == 2) {
        if (n == "utf-16" || n == "utf16" || n == "ucs-2" || n == "iso-10646-ucs-2")
            return true;
        return n == (bigEndian ? "utf-16be" : "utf-16le");
    }
    if (n == "ucs-4" || n == "iso-10646-ucs-4" || n == "utf-32" || n == "utf32")
        return true;
    return n == (bigEndian ? "utf-32be" : "utf-32le") || n == (bigEndian ? "ucs-4be" : "ucs-4le");
}

// How many bytes come before the first c, or count when none is there.
std::size_t distanceTo(const std::uint8_t* bytes, std::size_t count, std::uint8_t c) {
    const void* found = std::memchr(bytes, c, count);
    return found ? std::size_t(static_cast<const std::uint8_t*>(found) - bytes) : count;
}

// Outside quotes, what ends a plain run in a tag: its end or a quote.
bool endsTagRun(std::uint8_t c) {
    return c == greaterThan || c == '"' || c == '\'';
}

// How many units of text come before the next "<" or "&".
std::size_t textRun(const std::uint8_t* bytes, std::size_t count) {
    // Most runs between tags are a few characters: those are read here, longer ones by memchr.
    const std::size_t shortRun = std::min<std::size_t>(count, 16);
    std::size_t run = 0;
    while (run < shortRun && bytes[run] != lessThan && bytes[run] != '&')
        ++run;
    if (run == shortRun && run < count) {
        run += distanceTo(bytes + run, count - run, lessThan);
        run = shortRun + distanceTo(bytes + shortRun, run - shortRun, '&');
    }
    return run;
}

// How many units of a tag outside quotes come before its end or a quote.
std::size_t tagRun(const std::uint8_t* bytes, std::size_t count) {
    // Most tags are a few characters: those are read here, longer ones by memchr.
    const std::size_t shortRun = std::min<std::size_t>(count, 16);
    std::size_t run = 0;
    while (run < shortRun && !endsTagRun(bytes[run]))
        ++run;
    if (run == shortRun && run < count) {
        run += distanceTo(bytes + run, count - run, greaterThan);
        run = shortRun + distanceTo(bytes + shortRun, run - shortRun, '"');
        run = shortRun + distanceTo(bytes + shortRun, run - shortRun, '\'');
    }
    return run;
}

std::string lengthText(std::size_t bound) {
    return std::to_string(bound) + " characters";
}

} // namespace

XmlBoundsStream::XmlBoundsStream(std::unique_ptr<xercesc::BinInputStream> source,
                                 const std::string& forcedEncoding, const XmlBounds& bounds,
                                 StopCheck stopRequested)
    : source_(std::move(source)), bounds_(bounds), forcedEncoding_(forcedEncoding),
      stopRequested_(std::move(stopRequested)), state_(State::Outside) {}

XmlBoundsStream::~XmlBoundsStream() = default;

bool XmlBoundsStream::keepsAscii(const std::string& encodingName) {
    static const std::regex asciiKeeping(
        R"(utf-?8|(us-)?ascii|iso[-_ ]?8859[-_ ]?([1-9]|1[0-6])|latin-?[1-9]|(windows|cp)-?125[0-8])");
    return std::regex_match(lowered(encodingName), asciiKeeping);
}

// A refusal is thrown on the read after the one that handed on what came before it, and a stop
// only after the first read: the parser makes its reader with the first read, and an exception
// out of that one would leak its parts.
[[gnu::hot]] XMLSize_t XmlBoundsStream::readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) {
    // Comments and instructions reach no handler: the stream is what sees the parser go on.
    if (position_ > 0 && stopRequested_ && stopRequested_())
        throw XmlReadingStopped();
    // 8-bit text is read straight into the parser's buffer, from the first read on; it is copied
    // only when a CDATA section is cut in it or a bound is passed.
    if (outBegin_ == out_.size() && (!encodingKnown_ || width_ == 1) && pendingRaw_.empty() &&
        refusal_.empty() && !sourceEnded_) {
        out_.clear();
        outBegin_ = 0;
        const XMLSize_t got = source_->readBytes(toFill, maxToRead);
        if (take(toFill, got, true)) {
            position_ += got;
            return got;
        }
    }
    while (outBegin_ == out_.size()) {
        out_.clear();
        outBegin_ = 0;
        if (!refusal_.empty())
            throw XmlBoundExceeded(refusal_);
        if (sourceEnded_)
            return 0;
        in_.resize(readSize);
        take(in_.data(), source_->readBytes(in_.data(), in_.size()), false);
    }
    const std::size_t count = std::min<std::size_t>(maxToRead, out_.size() - outBegin_);
    std::memcpy(toFill, out_.data() + outBegin_, count);
    outBegin_ += count;
    position_ += count;
    return count;
}

// Takes what one read of the source gave: the end of the input, or bytes that go on through
// out_, or in place (see feed).
bool XmlBoundsStream::take(const std::uint8_t* bytes, std::size_t got, bool inPlace) {
    if (got == 0) {
        sourceEnded_ = true;
        // A short document, or a unit cut short at the end: the parser judges what is left.
        try {
            if (!encodingKnown_)
                detectEncoding(pendingRaw_.data(), pendingRaw_.size());
        } catch (const XmlBoundExceeded& refusal) {
            refusal_ = refusal.what();
        }
        out_.insert(out_.end(), pendingRaw_.begin(), pendingRaw_.end());
        pendingRaw_.clear();
        return false;
    }
    try {
        return feed(bytes, got, inPlace);
    } catch (const XmlBoundExceeded& refusal) {
        refusal_ = refusal.what();
        if (position_ == 0 && out_.empty())
            out_.assign(bytes, bytes + std::min<std::size_t>(got, signatureBytes));
    }
    return false;
}

// Tells the encoding as the parser does from the first bytes (as many as are available, up to
// four); a forced encoding wins.
void XmlBoundsStream::detectEncoding(const std::uint8_t* first, std::size_t available) {
    encodingKnown_ = true;
    if (!forcedEncoding_.empty()) {
        if (!keepsAscii(forcedEncoding_))
            refuse("The encoding \"" + forcedEncoding_ + "\" is not supported");
        return;
    }
    const auto starts = [&](std::initializer_list<int> bytes) {
        std::size_t i = 0;
        for (const int value : bytes) {
            if (i >= available || first[i] != value)
                return false;
            ++i;
        }
        return true;
    };
    if (starts({0x00, 0x00, 0xFE, 0xFF}) || starts({0x00, 0x00, 0x00, 0x3C})) {
        width_ = 4;
        bigEndian_ = true;
    } else if (starts({0xFF, 0xFE, 0x00, 0x00}) || starts({0x3C, 0x00, 0x00, 0x00})) {
        width_ = 4;
    } else if (starts({0xFE, 0xFF}) || starts({0x00, 0x3C})) {
        width_ = 2;
        bigEndian_ = true;
    } else if (starts({0xFF, 0xFE}) || starts({0x3C, 0x00})) {
        width_ = 2;
    } else if (starts({0x4C, 0x6F, 0xA7, 0x94})) {
        refuse("The file is encoded in EBCDIC, which is not supported");
    } else if (starts({0xEF, 0xBB, 0xBF})) {
        bomUnits_ = 3;
    }
    if (width_ > 1 && (starts({0xFE, 0xFF}) || starts({0xFF, 0xFE}) || starts({0x00, 0x00, 0xFE, 0xFF})))
        bomUnits_ = 1;
}

// In place: 8-bit bytes stay where they are when nothing is added to them, and the answer is true;
// otherwise what goes on is in out_.
bool XmlBoundsStream::feed(const std::uint8_t* bytes, std::size_t count, bool inPlace) {
    if (!encodingKnown_) {
        if (pendingRaw_.empty() && count >= signatureBytes) {
            detectEncoding(bytes, count);
        } else {
            pendingRaw_.insert(pendingRaw_.end(), bytes, bytes + count);
            if (pendingRaw_.size() < signatureBytes)
                return false;
            detectEncoding(pendingRaw_.data(), pendingRaw_.size());
            std::vector<std::uint8_t> first;
            first.swap(pendingRaw_);
            feed(first.data(), first.size(), false);
            return false;
        }
    }
    if (width_ == 1 && inPlace)
        return feedBytes(bytes, count, true);
    out_.reserve(out_.size() + count + 64);
    if (width_ == 1)
        return feedBytes(bytes, count);
    std::size_t i = 0;
    while (!pendingRaw_.empty() && i < count) {
        pendingRaw_.push_back(bytes[i++]);
        if (pendingRaw_.size() == width_) {
            std::uint8_t raw[4];
            std::copy(pendingRaw_.begin(), pendingRaw_.end(), raw);
            pendingRaw_.clear();
            std::uint32_t c = 0;
            for (std::size_t k = 0; k < width_; ++k)
                c |= std::uint32_t(raw[k]) << (8 * (bigEndian_ ? width_ - 1 - k : k));
            wideUnit(c, raw);
        }
    }
    for (; i + width_ <= count; i += width_) {
        std::uint32_t c = 0;
        for (std::size_t k = 0; k < width_; ++k)
            c |= std::uint32_t(bytes[i + k]) << (8 * (bigEndian_ ? width_ - 1 - k : k));
        wideUnit(c, bytes + i);
    }
    pendingRaw_.insert(pendingRaw_.end(), bytes + i, bytes + count);
    return false;
}

// Bytes go on in stretches, not one by one: only a cut of a CDATA section adds to them. In place:
// the bytes stay where they are when nothing is cut, and the answer is true.
[[gnu::hot]] bool XmlBoundsStream::feedBytes(const std::uint8_t* bytes, std::size_t count, bool inPlace) {
    std::size_t copied = 0;
    std::size_t i = 0;
    try {
        while (i < count) {
            // A run ends at a unit that matters, or at the end of a bound or of the bytes.
            i += plainRun(bytes + i, count - i);
            if (i == count)
                break;
            unit(bytes[i]);
            if (cutBefore_) {
                out_.insert(out_.end(), bytes + copied, bytes + i);
                emitAscii(cdataCut);
                copied = i;
                cutBefore_ = false;
            }
            ++i;
        }
    } catch (const XmlBoundExceeded&) {
        out_.insert(out_.end(), bytes + copied, bytes + i);
        throw;
    }
    if (inPlace && out_.empty())
        return true;
    out_.insert(out_.end(), bytes + copied, bytes + count);
    return false;
}

void XmlBoundsStream::wideUnit(std::uint32_t c, const std::uint8_t* raw) {
    unit(c);
    if (cutBefore_) {
        emitAscii(cdataCut);
        cutBefore_ = false;
    }
    out_.insert(out_.end(), raw, raw + width_);
}

// How many of the next 8-bit units go on as unit() would take them, read here in one loop with
// no check that could fail: text up to the next "&", the "<" and first unit of a tag, an unquoted
// tag up to its ">" and that ">" while the tag and depth bounds hold, a quoted value up to its
// quote, and CDATA up to the next "]", each short of its bound. Any other unit takes unit().
[[gnu::hot]] std::size_t XmlBoundsStream::plainRun(const std::uint8_t* bytes, std::size_t count) {
    if (bomUnits_ != 0)
        return 0;
    State state = state_;
    std::size_t length = length_;
    std::size_t depth = depth_;
    std::uint32_t last = last_;
    std::uint32_t beforeLast = beforeLast_;
    bool endTag = endTag_;
    std::size_t i = 0;
    // The units passed are the last of the construct.
    const auto pass = [&](std::size_t run) {
        if (run == 0)
            return;
        beforeLast = run > 1 ? bytes[i + run - 2] : last;
        last = bytes[i + run - 1];
        i += run;
    };
    // The unit at i opens a construct: it is not part of its text.
    const auto enterAt = [&](State entered) {
        state = entered;
        length = 0;
        last = 0;
        beforeLast = 0;
        ++i;
    };
    while (i < count) {
        if (state == State::Text) {
            pass(textRun(bytes + i, count - i));
            if (i == count || bytes[i] != lessThan)
                break;
            enterAt(State::LessThan);
        } else if (state == State::LessThan) {
            // "<!", "<?", "<>" and a quote after "<" take unit().
            const std::uint8_t c = bytes[i];
            if (c == '!' || c == '?' || endsTagRun(c) || bounds_.tag < 2)
                break;
            atStart_ = false;
            endTag = c == '/';
            enterAt(State::Tag);
            length = 2; // "<" and this unit
        } else if (state == State::Tag && quote_ == 0) {
            // Within the bound only quotes and the tag's end matter.
            const std::size_t room = bounds_.tag > length ? bounds_.tag - length : 0;
            const std::size_t run = tagRun(bytes + i, std::min(count - i, room));
            length += run;
            pass(run);
            if (i == count || run == room || bytes[i] != greaterThan)
                break;
            if (!endTag && last != '/' && depth >= bounds_.depth)
                break; // unit() refuses the element
            if (endTag)
                depth -= depth > 0 ? 1 : 0;
            else if (last != '/')
                ++depth;
            enterAt(depth > 0 ? State::Text : State::Outside);
        } else {
            if (state == State::Tag && length + 1 < bounds_.tag) {
                const std::size_t room = std::min(count - i, bounds_.tag - length - 1);
                const std::size_t run = distanceTo(bytes + i, room, std::uint8_t(quote_));
                length += run;
                pass(run);
            } else if (state == State::Cdata && last != ']' && length + 1 < bounds_.cdataPiece) {
                const std::size_t room = std::min(count - i, bounds_.cdataPiece - length - 1);
                const std::size_t run = distanceTo(bytes + i, room, ']');
                length += run;
                pass(run);
            }
            break;
        }
    }
    state_ = state;
    length_ = length;
    depth_ = depth;
    last_ = last;
    beforeLast_ = beforeLast;
    endTag_ = endTag;
    return i;
}

void XmlBoundsStream::unit(std::uint32_t c) {
    entered_ = false;
    if (bomUnits_ > 0) {
        --bomUnits_;
    } else {
        if (atStart_ && state_ == State::Outside && c != lessThan)
            atStart_ = false;
        switch (state_) {
        case State::Outside:
        case State::Text:
            if (c == lessThan) {
                enter(State::LessThan);
            } else if (c == '&') {
                enter(State::Reference);
                length_ = 1;
            } else if (state_ == State::Outside) {
                countAgainst(bounds_.outsideRoot, "text outside the root element longer than ");
            }
            break;
        case State::LessThan:
            afterLessThan(c);
            break;
        case State::Bang:
            afterBang(c);
            break;
        case State::CommentOpening:
            enter(State::Comment);
            break;
        case State::Comment:
            countAgainst(bounds_.comment, "a comment longer than ");
            if (c == greaterThan && last_ == '-' && beforeLast_ == '-')
                leaveConstruct();
            break;
        case State::CdataOpening:
            if (++bangUnits_ == cdataKeywordUnits)
                enter(State::Cdata);
            break;
        case State::Cdata:
            inCdata(c);
            break;
        case State::Instruction:
            inInstruction(c);
            break;
        case State::Tag:
            inTag(c);
            break;
        case State::Reference:
            countAgainst(bounds_.reference, "a reference longer than ");
            if (c == ';')
                leaveConstruct();
            break;
        }
    }
    // The characters that open a construct are not part of its text.
    if (!entered_) {
        beforeLast_ = last_;
        last_ = c;
    }
}

void XmlBoundsStream::afterLessThan(std::uint32_t c) {
    if (c == '!') {
        atStart_ = false;
        state_ = State::Bang;
    } else if (c == '?') {
        enter(State::Instruction);
    } else {
        atStart_ = false;
        enter(State::Tag);
        endTag_ = c == '/';
        length_ = 1;
        inTag(c);
    }
}

void XmlBoundsStream::afterBang(std::uint32_t c) {
    if (c == '-') {
        state_ = State::CommentOpening;
    } else if (c == '[') {
        state_ = State::CdataOpening;
        bangUnits_ = 0;
    } else {
        refuse("The file holds a document type declaration; measurement files have none");
    }
}

void XmlBoundsStream::inTag(std::uint32_t c) {
    countAgainst(bounds_.tag, "an element tag longer than ");
    if (quote_ != 0) {
        if (c == quote_)
            quote_ = 0;
        return;
    }
    if (c == '"' || c == '\'') {
        quote_ = c;
        return;
    }
    if (c != greaterThan)
        return;
    if (endTag_) {
        if (depth_ > 0)
            --depth_;
    } else if (last_ != '/' && ++depth_ > bounds_.depth) {
        refuseDepth();
    }
    leaveConstruct();
}

// A long section is closed and opened again before an ASCII character, so that no character is
// split and the text the parser hands on stays the same.
void XmlBoundsStream::inCdata(std::uint32_t c) {
    if (c == greaterThan && last_ == ']' && beforeLast_ == ']') {
        leaveConstruct();
        return;
    }
    if (length_ >= bounds_.cdataPiece && c < 0x80 && c != ']') {
        cutBefore_ = true;
        length_ = 0;
        last_ = 0;
        beforeLast_ = 0;
    }
    // Counted in units of the encoding's width: the message gives the bound in bytes.
    if (++length_ > bounds_.cdataHardLimit)
        refuse("The file holds a CDATA section without a place to cut it longer than " +
               std::to_string(bounds_.cdataHardLimit * width_) + " bytes");
}

// The document's first instruction is its XML declaration when it opens with "xml" and a space;
// its first units are kept to tell.
void XmlBoundsStream::inInstruction(std::uint32_t c) {
    if (atStart_) {
        declaration_.push_back(c < 0x80 ? char(c) : '?');
        if (declaration_.size() == declarationOpening) {
            inDeclaration_ = declaration_.rfind("xml", 0) == 0 && isSpace(std::uint8_t(declaration_.back()));
            atStart_ = inDeclaration_;
        }
    }
    if (inDeclaration_) {
        inDeclaration(c);
        return;
    }
    countAgainst(bounds_.instruction, "a processing instruction longer than ");
    if (c == greaterThan && last_ == '?' && length_ > 1) {
        atStart_ = false;
        leaveConstruct();
    }
}

// Read as the parser reads it: a quoted value ends only at its quote, "?>" within it included.
// Its text is kept to read the declared encoding.
void XmlBoundsStream::inDeclaration(std::uint32_t c) {
    if (++length_ > bounds_.declaration)
        refuse("The XML declaration is longer than " + lengthText(bounds_.declaration));
    if (quote_ != 0) {
        if (c == quote_)
            quote_ = 0;
        return;
    }
    if (c == '"' || c == '\'') {
        quote_ = c;
        return;
    }
    if (c == greaterThan && last_ == '?') {
        checkDeclaredEncoding();
        atStart_ = false;
        inDeclaration_ = false;
        leaveConstruct();
    }
}

// A forced encoding is read whatever the declaration says.
void XmlBoundsStream::checkDeclaredEncoding() {
    if (!forcedEncoding_.empty())
        return;
    static const std::regex declared(R"(^xml\s[\s\S]*\bencoding\s*=\s*(["'])([^"']*)\1)");
    std::smatch match;
    if (!std::regex_search(declaration_, match, declared))
        return;
    const std::string name = match[2];
    const bool fits = width_ == 1 ? keepsAscii(name) : fitsWideUnits(name, width_, bigEndian_);
    if (!fits)
        refuse("The encoding \"" + name + "\" is not supported");
}

void XmlBoundsStream::emitAscii(const char* text) {
    for (; *text; ++text) {
        const auto c = std::uint32_t(std::uint8_t(*text));
        for (std::size_t k = 0; k < width_; ++k)
            out_.push_back(std::uint8_t(c >> (8 * (bigEndian_ ? width_ - 1 - k : k))));
    }
}

// Back to the text around the construct that just ended.
void XmlBoundsStream::leaveConstruct() {
    enter(depth_ > 0 ? State::Text : State::Outside);
}

void XmlBoundsStream::enter(State state) {
    state_ = state;
    entered_ = true;
    length_ = 0;
    quote_ = 0;
    last_ = 0;
    beforeLast_ = 0;
}

void XmlBoundsStream::countAgainst(std::size_t bound, const char* what) {
    if (++length_ > bound)
        refuseLength(bound, what);
}

// The refusals of the commonest checks are made apart, so that the checks stay small.
void XmlBoundsStream::refuseLength(std::size_t bound, const char* what) const {
    refuse(std::string("The file holds ") + what + lengthText(bound));
}

void XmlBoundsStream::refuseDepth() const {
    refuse("The file holds elements nested deeper than " + std::to_string(bounds_.depth) + " levels");
}

void XmlBoundsStream::refuse(const std::string& why) const {
    throw XmlBoundExceeded(why);
}

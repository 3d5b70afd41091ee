/*
 * Scans start tags for names and namespace declarations and throws XmlBoundExceeded at the first
 * that passes a bound. startTag cuts the element and attribute names out of the text, note files
 * each distinct one in seen_, and enterScope adds the tag's declarations to the totals that endTag
 * takes off again. Calls must follow document order, because endTag undoes the latest start tag
 * still open.
 */
#include "files/XmlTagNames.h"

namespace {

constexpr std::u32string_view namespaceAttribute = U"xmlns";

bool isSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isQuote(char32_t c) {
    return c == '"' || c == '\'';
}

std::string count(std::size_t bound) {
    return std::to_string(bound);
}

const char* const namesWhat = " (element and attribute names, namespace prefixes and URIs)";

} // namespace

// A tag the parser will refuse is read only as far as it is well formed.
void XmlTagNames::startTag(std::u32string_view text, bool selfClosing) {
    // A tag equal to the last one holds only names already in seen_, so only its scope is counted.
    // selfClosing is not part of the text and is taken from this call.
    if (text == lastTag_) {
        enterScope(lastDeclarations_, selfClosing);
        return;
    }
    std::size_t i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && isSpace(text[i]))
            ++i;
    };
    while (i < text.size() && !isSpace(text[i]) && text[i] != '/')
        ++i;
    const std::u32string_view element = text.substr(0, i);
    if (element.empty())
        return;
    note(Kind::Element, {}, element);
    notePrefix(element);
    std::size_t declarations = 0;
    for (;;) {
        skipSpace();
        const std::size_t nameStart = i;
        while (i < text.size() && !isSpace(text[i]) && text[i] != '=' && text[i] != '/' && !isQuote(text[i]))
            ++i;
        const std::u32string_view name = text.substr(nameStart, i - nameStart);
        skipSpace();
        // A name without "=" ends the scan, but what came before it still counts: in a x="1" y,
        // the names a and x are noted and y is not.
        if (name.empty() || i >= text.size() || text[i] != '=')
            break;
        ++i;
        skipSpace();
        if (i >= text.size() || !isQuote(text[i]))
            break;
        const char32_t quote = text[i++];
        const std::size_t valueStart = i;
        while (i < text.size() && text[i] != quote)
            ++i;
        const std::u32string_view value = text.substr(valueStart, i - valueStart);
        if (i < text.size())
            ++i;
        // The element is part of the key, so id on two different elements counts as two names.
        note(Kind::Attribute, element, name);
        // Matches xmlns and xmlns:p but not xmlnsp. The size is tested first, so the index stays
        // inside the name.
        if (name.substr(0, namespaceAttribute.size()) == namespaceAttribute &&
            (name.size() == namespaceAttribute.size() || name[namespaceAttribute.size()] == ':')) {
            ++declarations;
            note(Kind::Uri, {}, value);
            if (name.size() > namespaceAttribute.size())
                note(Kind::Prefix, {}, name.substr(namespaceAttribute.size() + 1));
        } else {
            notePrefix(name);
        }
    }
    enterScope(declarations, selfClosing);
    lastTag_.assign(text);
    lastDeclarations_ = declarations;
}

void XmlTagNames::endTag() {
    if (declarationsOpen_.empty())
        return;
    const std::size_t declarations = declarationsOpen_.back();
    declarationsOpen_.pop_back();
    inScope_ -= declarations;
    if (declarations > 0)
        --levels_;
}

void XmlTagNames::note(Kind kind, std::u32string_view element, std::u32string_view name) {
    key_.clear();
    // The kind keeps an element a apart from a prefix a, and the zero unit keeps element ab with
    // attribute c apart from element a with attribute bc.
    key_.push_back(char32_t(kind));
    key_.append(element);
    key_.push_back(U'\0');
    key_.append(name);
    if (seen_.find(key_) != seen_.end())
        return;
    // Tested before the insertion, so exactly distinctNames names fit and the next new one is
    // refused.
    if (seen_.size() >= bounds_.distinctNames)
        throw XmlBoundExceeded("The file holds more than " + count(bounds_.distinctNames) +
                               " distinct names" + namesWhat);
    seenCharacters_ += name.size();
    if (seenCharacters_ > bounds_.distinctNameCharacters)
        throw XmlBoundExceeded("The file holds distinct names" + std::string(namesWhat) + " longer than " +
                               count(bounds_.distinctNameCharacters) + " characters in all");
    seen_.insert(key_);
}

void XmlTagNames::notePrefix(std::u32string_view qualifiedName) {
    const std::size_t colon = qualifiedName.find(U':');
    if (colon != std::u32string_view::npos)
        note(Kind::Prefix, {}, qualifiedName.substr(0, colon));
}

void XmlTagNames::enterScope(std::size_t declarations, bool selfClosing) {
    if (declarations > bounds_.namespacesPerElement)
        throw XmlBoundExceeded("The file holds an element with more than " +
                               count(bounds_.namespacesPerElement) + " namespace declarations");
    if (inScope_ + declarations > bounds_.namespacesInScope)
        throw XmlBoundExceeded("The file holds more than " + count(bounds_.namespacesInScope) +
                               " namespace declarations in scope at once");
    if (declarations > 0 && levels_ + 1 > bounds_.namespaceLevels)
        throw XmlBoundExceeded("The file holds namespace declarations on more than " +
                               count(bounds_.namespaceLevels) + " nested elements");
    // A self-closing tag is held to the bounds above but leaves nothing open, so endTag must not
    // be called for it.
    if (selfClosing)
        return;
    declarationsOpen_.push_back(std::uint16_t(declarations));
    inScope_ += declarations;
    if (declarations > 0)
        ++levels_;
}

#include "files/XmlNameBounds.h"

#include <cstring>

namespace {

std::string count(std::size_t bound) {
    return std::to_string(bound);
}

const char* const namesWhat = " (element and attribute names, namespace prefixes and URIs)";

// Whether the key of an element, its kind and its name, holds the name: compared as bytes, since
// a name may run to a tag's length and is compared for every element.
bool isKeyOf(const std::u16string& key, std::u16string_view name) {
    return key.size() == name.size() + 1 &&
           std::memcmp(key.data() + 1, name.data(), name.size() * sizeof(char16_t)) == 0;
}

} // namespace

void XmlNameBounds::reset() {
    seen_.clear();
    seenCharacters_ = 0;
    lastElement_ = nullptr;
    pendingDeclarations_ = 0;
    declarationsOpen_.clear();
    inScope_ = 0;
    levels_ = 0;
}

void XmlNameBounds::startPrefixMapping(std::u16string_view prefix, std::u16string_view uri) {
    if (pendingDeclarations_ + 1 > bounds_.namespacesPerElement)
        throw XmlBoundExceeded("The file holds an element with more than " +
                               count(bounds_.namespacesPerElement) + " namespace declarations");
    if (inScope_ + pendingDeclarations_ + 1 > bounds_.namespacesInScope)
        throw XmlBoundExceeded("The file holds more than " + count(bounds_.namespacesInScope) +
                               " namespace declarations in scope at once");
    if (pendingDeclarations_ == 0 && levels_ + 1 > bounds_.namespaceLevels)
        throw XmlBoundExceeded("The file holds namespace declarations on more than " +
                               count(bounds_.namespaceLevels) + " nested elements");
    ++pendingDeclarations_;
    if (!prefix.empty())
        note(Kind::Prefix, prefix);
    note(Kind::Uri, uri);
}

// Most elements repeat the name of the one before: that one is not looked up again.
void XmlNameBounds::startElement(std::u16string_view qualifiedName, const xercesc::Attributes& attributes) {
    if (!lastElement_ || !isKeyOf(lastElement_->first, qualifiedName)) {
        lastElement_ = &note(Kind::Element, qualifiedName);
        notePrefix(qualifiedName);
    }
    const std::uint32_t element = lastElement_->second;
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
        const std::u16string_view name = attributes.getQName(i);
        note(Kind::Attribute, name, element);
        notePrefix(name);
    }
    declarationsOpen_.push_back(pendingDeclarations_);
    inScope_ += pendingDeclarations_;
    if (pendingDeclarations_ > 0)
        ++levels_;
    pendingDeclarations_ = 0;
}

void XmlNameBounds::endElement() {
    if (declarationsOpen_.empty())
        return;
    const std::size_t declarations = declarationsOpen_.back();
    declarationsOpen_.pop_back();
    inScope_ -= declarations;
    if (declarations > 0)
        --levels_;
}

// An attribute is kept for each element name: its key holds the element's number, not its name.
const XmlNameBounds::Seen::value_type& XmlNameBounds::note(Kind kind, std::u16string_view name,
                                                           std::uint32_t element) {
    key_.clear();
    key_.push_back(char16_t(kind));
    if (kind == Kind::Attribute) {
        key_.push_back(char16_t(element >> 16));
        key_.push_back(char16_t(element & 0xFFFF));
    }
    key_.append(name);
    if (const auto found = seen_.find(key_); found != seen_.end())
        return *found;
    if (seen_.size() >= bounds_.distinctNames)
        throw XmlBoundExceeded("The file holds more than " + count(bounds_.distinctNames) +
                               " distinct names" + namesWhat);
    seenCharacters_ += key_.size();
    if (seenCharacters_ > bounds_.distinctNameCharacters)
        throw XmlBoundExceeded("The file holds distinct names" + std::string(namesWhat) + " longer than " +
                               count(bounds_.distinctNameCharacters) + " characters in all");
    return *seen_.emplace(key_, std::uint32_t(seen_.size())).first;
}

void XmlNameBounds::notePrefix(std::u16string_view qualifiedName) {
    const std::size_t colon = qualifiedName.find(u':');
    if (colon != std::u16string_view::npos)
        note(Kind::Prefix, qualifiedName.substr(0, colon));
}

#pragma once

#include <string>
#include <string_view>

namespace soaptest {

// A canonical text of an XML document for comparing messages: one line per element with its
// prefix, local name and namespace, its attributes sorted (namespace declarations left out) and
// its non-blank text. Two documents that differ only in declarations, blanks between elements or
// an empty element written as a start and end tag give the same text.
std::string canonicalXml(std::string_view xml);

// The namespace declarations of the document element, in document order, as "prefix=uri" lines.
std::string rootNamespaceDeclarations(std::string_view xml);

} // namespace soaptest

#pragma once

#include <string>
#include <vector>

namespace wstest {

// The texts of every element with this local name, in document order (an empty element gives "").
std::vector<std::string> elementTexts(const std::string& xml, const std::string& localName);
bool hasElement(const std::string& xml, const std::string& localName);
// The text of the only element with this local name; "<absent>" or "<several>" otherwise.
std::string elementText(const std::string& xml, const std::string& localName);

} // namespace wstest

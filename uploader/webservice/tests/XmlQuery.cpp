/*
 * Test helpers that read a body with a streaming parser and compare local names, so namespace
 * prefixes do not matter. The other two queries build on the collected list; malformed input ends
 * it early instead of failing.
 */
#include "XmlQuery.h"

#include <QXmlStreamReader>

namespace wstest {

std::vector<std::string> elementTexts(const std::string& xml, const std::string& localName) {
    std::vector<std::string> texts;
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    const QString wanted = QString::fromStdString(localName);
    while (!reader.atEnd()) {
        // Reading the text also consumes the children, so a match nested in another is not listed
        // separately.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == wanted)
            texts.push_back(reader.readElementText(QXmlStreamReader::IncludeChildElements).toStdString());
    }
    return texts;
}

bool hasElement(const std::string& xml, const std::string& localName) {
    return !elementTexts(xml, localName).empty();
}

std::string elementText(const std::string& xml, const std::string& localName) {
    const auto texts = elementTexts(xml, localName);
    if (texts.empty())
        return "<absent>";
    return texts.size() == 1 ? texts.front() : "<several>";
}

} // namespace wstest

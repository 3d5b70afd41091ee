/*
 * Renders XML as plain text that tests can compare as strings, pulling tokens from a
 * QXmlStreamReader. canonicalXml walks the whole input and holds character data back until the
 * next tag, while rootNamespaceDeclarations stops at the first start tag. Malformed input raises
 * no exception here: the former adds an error line, the latter returns an empty string if parsing
 * fails before the root.
 */
#include "XmlCanon.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <vector>

namespace soaptest {
namespace {

// Prefix "p", name "a" and URI "u" give "p:a{u}"; without prefix and URI just "a".
std::string qualified(QStringView prefix, QStringView name, QStringView uri) {
    QString text = prefix.isEmpty() ? name.toString() : prefix.toString() + u':' + name.toString();
    if (!uri.isEmpty())
        text += u'{' + uri.toString() + u'}';
    return text.toStdString();
}

} // namespace

std::string canonicalXml(std::string_view xml) {
    QXmlStreamReader reader(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
    std::string out;
    int depth = 0;
    QString text; // character data arrives in pieces (entities, CDATA)
    // Blank runs are dropped, but kept text is written untrimmed, so its outer spaces count in a
    // comparison.
    auto flushText = [&] {
        if (!text.trimmed().isEmpty())
            out += std::string(2 * depth, ' ') + '"' + text.toStdString() + "\"\n";
        text.clear();
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            flushText();
            std::vector<std::string> attributes;
            for (const QXmlStreamAttribute& a : reader.attributes())
                attributes.push_back(qualified(a.prefix(), a.name(), a.namespaceUri()) + "=\"" +
                                     a.value().toString().toStdString() + '"');
            std::sort(attributes.begin(), attributes.end());
            out += std::string(2 * depth, ' ') +
                   qualified(reader.prefix(), reader.name(), reader.namespaceUri());
            for (const std::string& a : attributes)
                out += ' ' + a;
            out += '\n';
            ++depth;
            break;
        }
        case QXmlStreamReader::EndElement:
            // Must precede the decrement, so that text is indented as a child: <a>x</a> puts "x"
            // two spaces in.
            flushText();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            text += reader.text();
            break;
        // Comments land here without a flush, so the text around one joins into a single line.
        default:
            break;
        }
    }
    if (reader.hasError())
        out += "XML ERROR: " + reader.errorString().toStdString() + '\n';
    return out;
}

std::string rootNamespaceDeclarations(std::string_view xml) {
    QXmlStreamReader reader(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
    std::string out;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            for (const QXmlStreamNamespaceDeclaration& d : reader.namespaceDeclarations())
                out += d.prefix().toString().toStdString() + '=' + d.namespaceUri().toString().toStdString() +
                       '\n';
            break;
        }
    }
    return out;
}

} // namespace soaptest

/*
 * Checks raw table bytes for content and valid UTF-8 and hands them back undecoded.
 */
#include "shell/texts/TextTableResource.h"

#include <QStringDecoder>
#include <stdexcept>

QByteArray requireTextTable(std::string_view bytes) {
    if (bytes.empty())
        throw std::runtime_error("The text table is missing from the program.");
    // fromRawData copies nothing, so the memory behind the view must outlive the returned array.
    QByteArray table = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Stateless makes a character cut off at the end an error instead of a wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder(table);
    if (decoder.hasError())
        throw std::runtime_error("The text table of the program is not valid UTF-8.");
    return table;
}

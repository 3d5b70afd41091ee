#include "files/SDFExporter.h"

#include "files/AtomicFileWriter.h"
#include "files/Cp1252.h"
#include "files/MeasurementTimeText.h"

#include <charconv>

namespace {

constexpr std::string_view lineEnd = "\r\n";

// CR LF, a lone CR and a lone LF each become one blank: a line break left in the notes would start
// a line of its own, which readers take as a further header line ("STARTTIME=...") or section.
QString notesOnOneLine(const QString& notes) {
    QString line;
    line.reserve(notes.size());
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const QChar c = notes[i];
        if (c == u'\r' && i + 1 < notes.size() && notes[i + 1] == u'\n')
            ++i;
        line += c == u'\r' || c == u'\n' ? QChar(u' ') : c;
    }
    return line;
}

} // namespace

SDFExporter::Written SDFExporter::write() const {
    AtomicFileWriter file(path);
    file.write("[HEADER]\r\nNOTES=");
    file.write(cp1252::encode(notesOnOneLine(notes)));
    file.write("\r\nSTARTTIME=");
    file.write(measurementtime::startTimeText(startTime));
    file.write("\r\n[POINTS]\r\n[CUSTOM1]\r\n");
    if (rr) {
        for (const std::uint16_t value : *rr) {
            char* out = file.reserve(8);
            char* end = std::to_chars(out, out + 5, value).ptr;
            end = std::copy(lineEnd.begin(), lineEnd.end(), end);
            file.added(std::size_t(end - out));
        }
    }
    if (file.commit())
        return Written::File;
    return file.nameTaken() ? Written::NameTaken : Written::Nothing;
}

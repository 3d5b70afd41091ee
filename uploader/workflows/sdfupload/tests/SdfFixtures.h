#pragma once

#include "files/CSVExporter.h"
#include "files/SDFExporter.h"
#include "files/Zipper.h"
#include "workflows/sdfupload/SdfFileReading.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

// SDF files and acceleration companions written by the program's own exporter and zip routines
// into a private folder.
class SdfFixtures {
public:
    using Rr = std::vector<std::uint16_t>;

    static TDateTime exampleStart() { return TDateTime::encode(2015, 9, 11, 7, 5, 30); }

    // count beats of ms each.
    static Rr beats(int count, std::uint16_t ms = 800) { return Rr(std::size_t(count), ms); }

    static std::vector<AccData8bit> samples8(int count) {
        std::vector<AccData8bit> samples;
        for (int i = 0; i < count; ++i)
            samples.push_back({std::int8_t(i % 100), std::int8_t(-(i % 50)), std::int8_t(64)});
        return samples;
    }

    static std::vector<AccData16bit> samples16(int count) {
        std::vector<AccData16bit> samples;
        for (int i = 0; i < count; ++i)
            samples.push_back({std::int16_t(i * 7), std::int16_t(-i), std::int16_t(4096)});
        return samples;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Written anew: the writer never writes over a file, and cases write one name again.
    QString writeSdf(const QString& name, TDateTime start, const Rr& rr, const QString& notes = {}) const {
        QFile::remove(path(name));
        SDFExporter sdf;
        sdf.path = path(name);
        sdf.notes = notes;
        sdf.startTime = start;
        sdf.rr = std::make_shared<Rr>(rr);
        return sdf.exportToFile() ? sdf.path : QString();
    }

    QString writeText(const QString& name, const QByteArray& content) const {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return {};
        return file.fileName();
    }

    // The zipped companion <base>.csv.zip beside the SDF file; the text file is not left.
    static bool writeZippedCompanion(const QString& sdfPath, std::vector<AccData8bit> samples,
                                     std::int32_t gScale = 4, double period = 0.04) {
        CSVExporter csv = companion(sdfPath, false, gScale, period);
        *csv.acc8 = std::move(samples);
        return csv.exportToFile();
    }

    // The plain companion <base>.csv beside the SDF file, unzipped from what the exporter wrote.
    static bool writePlainCompanion(const QString& sdfPath, std::vector<AccData16bit> samples,
                                    std::int32_t gScale = 8, double period = 0.02) {
        CSVExporter csv = companion(sdfPath, true, gScale, period);
        *csv.acc16 = std::move(samples);
        const QString zip = csv.path + QStringLiteral(".zip");
        const bool written =
            csv.exportToFile() && unzipArchive(zip.toStdString(),
                                               QFileInfo(zip).path().toStdString()) == 1;
        return QFile::remove(zip) && written;
    }

    QTemporaryDir dir;

private:
    static CSVExporter companion(const QString& sdfPath, bool is16Bit, std::int32_t gScale, double period) {
        CSVExporter csv;
        csv.path = sdfupload::companionCsvPath(sdfPath);
        csv.startTime = exampleStart();
        csv.is16Bit = is16Bit;
        csv.gScale = gScale;
        csv.samplePeriod = period;
        csv.acc8 = std::make_shared<std::vector<AccData8bit>>();
        csv.acc16 = std::make_shared<std::vector<AccData16bit>>();
        return csv;
    }
};

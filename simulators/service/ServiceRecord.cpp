/*
 * Turns the recorded requests and stored measurements into one JSON document and writes it to a
 * file. Small helpers convert one record each, and writeServiceRecord collects their objects into
 * two arrays in input order, so empty input still gives empty arrays.
 */
#include "simulators/service/ServiceRecord.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace analysis {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QJsonObject requestObject(const RecordedRequest& request) {
    return {{"operation", text(request.operation)},
            {"userName", text(request.userName)},
            {"authenticated", request.authenticated},
            {"body", text(request.body)}};
}

QJsonObject measurementObject(const Measurement& measurement) {
    QJsonArray rr;
    for (const std::uint16_t value : measurement.rr)
        rr.append(value);
    QJsonArray series;
    for (const DecodedSeries& decoded : measurement.series)
        series.append(text(decoded.type));
    // An unset optional becomes QJsonValue(), which is JSON null, so its key is still present for
    // readers. The qint64 casts select QJsonValue's integer constructor.
    return {{"measurementId", qint64(measurement.measurementId)},
            {"userId", qint64(measurement.userId)},
            {"assessmentId",
             measurement.assessmentId ? QJsonValue(qint64(*measurement.assessmentId)) : QJsonValue()},
            {"deviceName", measurement.deviceName ? QJsonValue(text(*measurement.deviceName)) : QJsonValue()},
            {"deviceMajorVersion",
             measurement.deviceMajorVersion ? QJsonValue(*measurement.deviceMajorVersion) : QJsonValue()},
            {"startTimeTz", qint64(measurement.startTimeTz)},
            {"rr", rr},
            {"series", series}};
}

} // namespace

bool writeServiceRecord(const std::string& path, const std::vector<RecordedRequest>& requests,
                        const ServiceData& data) {
    QJsonArray requestList;
    for (const RecordedRequest& request : requests)
        requestList.append(requestObject(request));
    QJsonArray measurements;
    for (const Measurement& measurement : data.measurements)
        measurements.append(measurementObject(measurement));
    QFile file(text(path));
    const QByteArray json =
        QJsonDocument(QJsonObject{{"requests", requestList}, {"measurements", measurements}}).toJson();
    // The && chain stops at the first failure. WriteOnly truncates an existing file, the size
    // comparison catches a short write, and flush() pushes out Qt's buffer so that a late error
    // still turns the result false.
    return file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.flush();
}

} // namespace analysis

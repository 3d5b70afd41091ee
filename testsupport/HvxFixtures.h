#pragma once

#include <string>

// data.xml texts for HVX tests.
namespace testsupport {

inline std::string hvxPerson(const std::string& background, const std::string& measurements = "") {
    return "<Person><PersonBackgroundInfo>" + background + "</PersonBackgroundInfo>" + measurements +
           "</Person>";
}

inline std::string hvxDocument(const std::string& body, const std::string& prolog = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog + "<Hvx>\n" + body + "\n</Hvx>\n";
}

// A measurement starting at the given date and time with count RR values of rr ms.
inline std::string hvxMeasurement(const std::string& date, const std::string& time, int count, int rr,
                                  const std::string& more = "") {
    std::string text = "<Measurement><MeasurementInfo><StartDate>" + date + "</StartDate><StartTime>" + time +
                       "</StartTime></MeasurementInfo>";
    for (int i = 0; i < count; ++i)
        text += "<RR>" + std::to_string(rr) + "</RR>";
    return text + more + "</Measurement>";
}

// The text times times over.
inline std::string repeatedText(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

} // namespace testsupport

#pragma once

#include "platform/core/DateTime.h"
#include "platform/vcl/Exception.h"

#include <QString>
#include <cstdint>

// The records an HVX file is read into: the background information of a person, and the markers,
// journal notes and periods of one measurement.

// Setters of fields with a range leave the field as it was for a value outside it (bounds belong
// to the range). A field still at its default was missing from the file or out of range.
class HvxPerson {
public:
    static constexpr std::int32_t unsetHr = -1;
    static constexpr double unsetMetMax = -1.0;
    static constexpr double unsetVitalCapacity = -1.0;

    const QString& firstName() const { return firstName_; }
    const QString& lastName() const { return lastName_; }
    const QString& alias() const { return alias_; }
    const QString& email() const { return email_; }
    TDateTime birthDate() const { return birthDate_; }
    bool isMale() const { return isMale_; }
    std::int32_t weight() const { return weight_; }
    std::int32_t height() const { return height_; }
    double activityClass() const { return activityClass_; }
    double metMax() const { return metMax_; }
    std::int32_t minHr() const { return minHr_; }
    std::int32_t maxHr() const { return maxHr_; }
    double vitalCapacity() const { return vitalCapacity_; }
    const QString& notes() const { return notes_; }
    const QString& personalIdentifier() const { return personalIdentifier_; }

    // First name, one blank, last name.
    QString getFullName() const;

    void setFirstName(const QString& value) { firstName_ = value; }
    void setLastName(const QString& value) { lastName_ = value; }
    void setAlias(const QString& value) { alias_ = value; }
    void setEmail(const QString& value) { email_ = value; }
    void setBirthDate(TDateTime value) { birthDate_ = value; }
    void setIsMale(bool value) { isMale_ = value; }
    void setWeight(std::int32_t kg); // 35..250
    void setHeight(std::int32_t cm); // 100..250
    void setActivityClass(double value) { activityClass_ = value; }
    void setMetMax(double value);         // 1.0..27.0
    void setMinHr(std::int32_t bpm);      // 30..100
    void setMaxHr(std::int32_t bpm);      // 100..240
    void setVitalCapacity(double litres); // 1.0..10.0
    void setNotes(const QString& value) { notes_ = value; }
    void setPersonalIdentifier(const QString& value) { personalIdentifier_ = value; }

private:
    QString firstName_;
    QString lastName_;
    QString alias_;
    QString email_;
    TDateTime birthDate_ = TDateTime::encode(1970, 1, 1);
    bool isMale_ = true;
    std::int32_t weight_ = 0;
    std::int32_t height_ = 0;
    double activityClass_ = 0.0;
    double metMax_ = unsetMetMax;
    std::int32_t minHr_ = unsetHr;
    std::int32_t maxHr_ = unsetHr;
    double vitalCapacity_ = unsetVitalCapacity;
    QString notes_;
    QString personalIdentifier_;
};

// A mark on a recording; positions are seconds from the measurement's start, -1 when unset.
struct HvxMarker {
    QString name;
    std::int32_t position = -1;
    std::int32_t endPosition = -1;

    // Kept when it has a name and a position.
    bool isAcceptable() const;
};

// A journal note of one day.
struct HvxNote {
    TDateTime date = TDateTime::encode(1900, 1, 1);
    std::int32_t alcohol = -1;
    QString text;

    // Kept when it has a date and an alcohol value of 0 or more or a text.
    bool isAcceptable() const;
};

// A span of a recording with a kind (1 work, anything else sleep); seconds from the start.
struct HvxPeriod {
    std::int32_t periodType = -1;
    std::int32_t start = -1;
    std::int32_t end = -1;
    QString sleepQuality;

    // Kept when start, end and type are all set and the span lasts at least 60 seconds.
    bool isAcceptable() const;
};

// The parser could not start on the XML file.
class HvxXmlException : public vcl::Exception {
public:
    HvxXmlException() : vcl::Exception(QString()) {}
};

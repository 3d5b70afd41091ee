/*
 * Downloads the measurements a page names from one recorder and turns each into an RrDataRecord.
 * readMeasurements keeps the driver's list for the whole run; for each match it fetches one
 * MeasurementData, has toRecord copy beats and samples out of it, and gives it back before the
 * next download. Both driver objects also release in their destructors, so the early failure
 * returns need no clean-up of their own.
 */
#include "Plugin/MeasurementReader.h"

#include "Plugin/MeasurementList.h"

#include <algorithm>

namespace plugin {
namespace {

// One downloaded measurement, given back to the driver when this goes.
class MeasurementData {
public:
    MeasurementData(const std::string& driverId, std::uint32_t id)
        : downloaded_(HW2_getMeasurementDataEx(driverId.c_str(), static_cast<int>(id), &data_) == 1) {}
    ~MeasurementData() { release(); }
    MeasurementData(const MeasurementData&) = delete;
    MeasurementData& operator=(const MeasurementData&) = delete;

    bool downloaded() const { return downloaded_; }
    const HW2_MeasurementData& data() const { return data_; }
    // The driver leaves the record as it was, so it is cleared here.
    bool release() {
        const bool released = HW2_freeMeasurementData(&data_) == 1;
        data_ = HW2_MeasurementData{};
        return released;
    }

private:
    // Must stay declared before downloaded_: members are initialised in this order, and the
    // initialiser of downloaded_ lets the driver write into data_.
    HW2_MeasurementData data_{};
    bool downloaded_;
};

std::int8_t clampTo8Bit(std::int16_t value) {
    return static_cast<std::int8_t>(std::clamp<std::int16_t>(value, -128, 127));
}

RrDataRecord toRecord(const MeasurementRequest& request, const HW2_MeasurementInfo& info,
                      const HW2_MeasurementData& data) {
    RrDataRecord record;
    record.startTime = request.startTime;
    record.accSampling = info.accSampleIntervalUs / 1000.0 / 1000.0;
    // Width 14 does not fit eight bits, so those samples go to acc16 unchanged; with other widths
    // they go to acc8, where 200 becomes 127.
    record.accDataIs16bit = info.sampleWidth == 14;
    record.accGScale = info.gRange;
    int beats = 0;
    const std::uint16_t* intervals = hw2BeatIntervals(&data, &beats);
    for (int i = 0; i < beats; ++i) {
        // A zero adds neither a beat nor time: 800, 0, 810 gives two values and a duration of 1610
        // ms.
        if (intervals[i] != 0) {
            record.rr->push_back(intervals[i]);
            record.duration += intervals[i];
        }
    }
    const int samples = data.accSamples ? data.accCount : 0;
    for (int i = 0; i < samples; ++i) {
        const HW2_AccSample& s = data.accSamples[i];
        if (record.accDataIs16bit)
            record.acc16->push_back({s.x, s.y, s.z});
        else
            record.acc8->push_back({clampTo8Bit(s.x), clampTo8Bit(s.y), clampTo8Bit(s.z)});
    }
    return record;
}

} // namespace

bool readMeasurements(const std::vector<MeasurementRequest>& requests, const std::string& driverId,
                      std::vector<RrDataRecord>& records, std::size_t maxValues, std::size_t& valuesRead) {
    MeasurementList list(driverId);
    for (const MeasurementRequest& request : requests) {
        bool listed = false;
        for (int i = 0; i < list.count(); ++i) {
            // The page's id is signed and the driver's unsigned, so a page value of -1 matches the
            // listed id 4294967295.
            if (list[i].guid != static_cast<std::uint32_t>(request.guid))
                continue;
            listed = true;
            MeasurementData download(driverId, list[i].guid);
            if (!download.downloaded())
                return false;
            RrDataRecord record = toRecord(request, list[i], download.data());
            // Released by hand because the destructor would lose the result, and a failed release
            // has to fail the call.
            if (!download.release())
                return false;
            valuesRead += record.rr->size() + record.sampleCount();
            if (valuesRead > maxValues)
                return false;
            records.push_back(std::move(record));
        }
        if (!listed)
            return false;
    }
    return list.release();
}

} // namespace plugin

/*
 * Plays the HW2 driver from a vector of devices whose index is the driver position. Each driver
 * call first goes through record(), which notes its name and runs afterCall, and only then checks
 * the position and answers, so a test can step in before the answer is formed. Reads copy out of
 * the chosen device, while settings, clock and erase calls change it or leave a trace in it.
 * Arrays given out by getMeasurementInfos and getMeasurementData belong to the caller until the
 * matching free call, which also sets the pointers to null.
 */
#pragma once

#include "recorders/Hw2Api.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Scripted HW2 recorders at driver positions. Lists and measurement data are handed out in
// memory of their own that the free calls release, as the driver's are. Thread-safe, so a worker
// and a test can both use it.
class FakeHw2Api : public Hw2Api {
public:
    struct Measurement {
        HW2_MeasurementInfo info{};
        std::vector<std::uint16_t> beats;    // the second series: RR
        std::vector<std::uint16_t> rrValues; // the first series, not RR
        std::vector<HW2_AccSample> samples;
    };
    struct Device {
        HW2_DeviceStatus status{};
        HW2_DeviceSettings settings{};
        std::vector<Measurement> measurements;
        // A refused clock returns 0, while a position without a recorder returns -1, so the two
        // failures can be told apart.
        bool refuseClock = false;
        bool refuseErase = false;
        int erasures = 0;
        // The two halves of the time just as they were passed, not decoded.
        std::vector<std::pair<int, int>> clocks;
    };

    std::vector<Device> devices;
    // Measurement ids whose download returns 0 at every position.
    std::set<std::uint32_t> failingDownloads;
    int freeInfosResult = 1; // forced result of a free that has an array
    int freeDataResult = 1;
    // Delivers a null sample pointer while accCount keeps the real number, so a reader that trusts
    // the count alone is put to the test.
    bool nullSamplesWithCount = false;
    // Runs on the calling thread after each call is recorded, with the call's name; set before
    // any worker runs.
    std::function<void(const std::string& call)> afterCall;

    static Device device(const char* serial) {
        Device d;
        // At most twelve characters are copied and no terminator; status{} has already zeroed the
        // bytes after a shorter serial.
        std::memcpy(d.status.deviceSerial, serial, std::min<std::size_t>(std::strlen(serial), 12));
        d.status.deviceTime = {24, 15, 3, 10, 5, 0, 30};
        d.status.firmwareMajor = 0x01;
        d.status.firmwareMinor = 0x25;
        return d;
    }

    static Measurement measurement(std::uint32_t id, std::vector<std::uint16_t> beats, int width = 14) {
        Measurement m;
        m.info.guid = id;
        m.info.accSampleIntervalUs = 20000;
        m.info.sampleWidth = std::uint8_t(width);
        // The second comes from the id, so neighbouring ids start at different times: 1001 % 60
        // gives 41, 1002 gives 42.
        m.info.startTime = {24, 1, 1, 8, 1, 0, std::uint8_t(id % 60)};
        m.info.endTime = {24, 1, 1, 9, 1, 0, 0};
        m.beats = std::move(beats);
        // Fixed values unlike usual beats, so a reader that takes the wrong series is noticed.
        m.rrValues = {1, 2, 3};
        return m;
    }

    // Returns a copy made under the lock, so the caller can look through it while a worker goes on
    // recording.
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    int getDeviceCount() override {
        record("count");
        return int(devices.size());
    }
    int getDeviceStatus(int index, HW2_DeviceStatus* status) override {
        record("status");
        if (!valid(index))
            return 0;
        *status = devices[std::size_t(index)].status;
        return 1;
    }
    int getMeasurementInfos(int index, HW2_MeasurementInfo** infos) override {
        record("infos");
        if (!valid(index)) {
            *infos = nullptr;
            return 0;
        }
        // An empty list also gets an array, so the caller has something to free even when the
        // count is 0.
        const auto& list = devices[std::size_t(index)].measurements;
        *infos = new HW2_MeasurementInfo[list.size() + 1];
        for (std::size_t i = 0; i < list.size(); ++i)
            (*infos)[i] = list[i].info;
        return int(list.size());
    }
    int freeMeasurementInfos(HW2_MeasurementInfo** infos) override {
        record("freeInfos");
        if (*infos == nullptr)
            return 0;
        delete[] * infos;
        *infos = nullptr;
        // Reached only when there was an array; a null pointer has already returned 0 above.
        return freeInfosResult;
    }
    int getMeasurementData(int index, int measurementId, HW2_MeasurementData* data) override {
        record("data " + std::to_string(measurementId));
        // A failed download returns before data is touched, so the caller's pointers stay as they
        // were.
        if (!valid(index) || failingDownloads.count(std::uint32_t(measurementId)))
            return 0;
        // The first measurement with this id is taken; an unknown id ends the loop and returns 0.
        for (const Measurement& m : devices[std::size_t(index)].measurements) {
            if (m.info.guid != std::uint32_t(measurementId))
                continue;
            // The fields named rr carry the first series, and the beats travel in the timed
            // fields.
            data->rrCount = int(m.rrValues.size());
            data->rrValues = copy(m.rrValues);
            data->timedCount = int(m.beats.size());
            data->timedValues = copy(m.beats);
            data->accCount = int(m.samples.size());
            data->accSamples = nullSamplesWithCount ? nullptr : copy(m.samples);
            return 1;
        }
        return 0;
    }
    int freeMeasurementData(HW2_MeasurementData* data) override {
        record("freeData");
        // delete[] accepts null, so this also works for samples withheld by nullSamplesWithCount.
        // Nulling the pointers afterwards makes a second free harmless; the counts are not reset.
        delete[] data->rrValues;
        delete[] data->timedValues;
        delete[] data->accSamples;
        data->rrValues = data->timedValues = nullptr;
        data->accSamples = nullptr;
        return freeDataResult;
    }
    int getDeviceSettings(int index, HW2_DeviceSettings* settings) override {
        record("getSettings");
        if (!valid(index))
            return 0;
        *settings = devices[std::size_t(index)].settings;
        return 1;
    }
    int setDeviceSettings(int index, const HW2_DeviceSettings* settings) override {
        record("setSettings");
        if (!valid(index))
            return 0;
        devices[std::size_t(index)].settings = *settings;
        return 1;
    }
    int setDeviceTime(int index, int timeLow, int timeHigh) override {
        record("setTime");
        if (!valid(index))
            return -1;
        Device& d = devices[std::size_t(index)];
        if (d.refuseClock)
            return 0;
        d.clocks.emplace_back(timeLow, timeHigh);
        return 1;
    }
    int setDefaultSettings(int index) override {
        record("defaults");
        return valid(index) ? 1 : -1;
    }
    int deleteAllMeasurements(int index) override {
        record("erase");
        if (!valid(index) || devices[std::size_t(index)].refuseErase)
            return 0;
        devices[std::size_t(index)].measurements.clear();
        // Counts successful erases, including one of an already empty recorder.
        ++devices[std::size_t(index)].erasures;
        return 1;
    }

private:
    template <class T> static T* copy(const std::vector<T>& values) {
        // The extra element gives even an empty series a real array. It lies past the reported
        // count and holds no set value.
        T* out = new T[values.size() + 1];
        std::copy(values.begin(), values.end(), out);
        return out;
    }
    bool valid(int index) const { return index >= 0 && std::size_t(index) < devices.size(); }
    // The lock ends before afterCall runs. A callback may therefore use calls(), which would
    // otherwise lock the same non-recursive mutex twice on one thread.
    void record(const std::string& call) {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
        }
        if (afterCall)
            afterCall(call);
    }

    // Mutable because calls() is const and still has to lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

/*
 * Answers the HmoorApi calls from public fields: a test fills them before a call and looks at
 * calls, written and erased afterwards. Apart from selectDevice_Index, the driver calls go through
 * result(), which records the name and uses up the failures scripted for it. Settings and log data
 * are handed over, and written blocks kept, only when the call returns 0. There is no locking, so
 * a test must not touch the fields while a worker is calling.
 */
#pragma once

#include "recorders/HmoorApi.h"
#include "recorders/Sleeper.h"
#include "testsupport/RecordingSleeper.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

// A scripted first-generation driver: one recorder, its settings and logs; each call can be told
// to fail a number of times first. Every call is recorded by name.
class FakeHmoorApi : public HmoorApi {
public:
    struct Log {
        MeasurementInfoBlock info{};
        std::vector<std::uint8_t> data; // written in full, whatever the information says
    };

    int deviceCount = 1;
    DeviceSettingsBlock settings{};
    // Log number n is logs[n - 1]; at() throws for a number that has no entry.
    std::vector<Log> logs;
    std::map<std::string, int> failuresLeft; // call name -> failures before it succeeds
    std::set<int> brokenLogs;                // logs whose data never comes
    int failureCode = 4;
    std::vector<std::string> calls;
    // Copies of the blocks from successful writes, in order; a refused write leaves no entry.
    std::vector<DeviceSettingsBlock> written;
    bool erased = false;

    int getDeviceCount(int* count) override {
        *count = deviceCount;
        return result("getDeviceCount");
    }
    int getDeviceSettings(DeviceSettingsBlock* block) override {
        const int r = result("getDeviceSettings");
        if (r == 0)
            *block = settings;
        return r;
    }
    int setDeviceSettings(const DeviceSettingsBlock* block) override {
        const int r = result("setDeviceSettings");
        if (r == 0)
            written.push_back(*block);
        return r;
    }
    int getMeasurementInfo(int number, MeasurementInfoBlock* info) override {
        const int r = result("getMeasurementInfo");
        if (r == 0)
            *info = logs.at(std::size_t(number - 1)).info;
        return r;
    }
    int getMeasurementData(int number, void** buffer) override {
        // For a broken log result() still records the call, but its answer is dropped in favour of
        // failureCode, so the log fails however often it is tried.
        const int r = brokenLogs.count(number) ? (result("getMeasurementData"), failureCode)
                                               : result("getMeasurementData");
        if (r == 0) {
            const auto& data = logs.at(std::size_t(number - 1)).data;
            // Copies the whole vector and not info.dataLength bytes, so the caller's buffer must
            // have room for an odd last byte too.
            std::memcpy(*buffer, data.data(), data.size());
        }
        return r;
    }
    int removeMeasurements() override {
        const int r = result("removeMeasurements");
        // Once set, the flag survives a later failed call. The logs themselves stay.
        erased = erased || r == 0;
        return r;
    }
    int selectDevice_Index(int index) override {
        calls.push_back("selectDevice_Index");
        // Indexes run from 1 to deviceCount; failuresLeft has no effect on this call.
        return index >= 1 && index <= deviceCount ? 0 : 1;
    }

    int count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }

    // The first value is at 2014-03-05 09:07:02 unless another month is given; 13 makes the start
    // invalid.
    static Log log(std::vector<std::uint8_t> data, int month = 3) {
        Log l;
        l.info.firstSecond = 2;
        l.info.firstMinute = 7;
        l.info.firstHour = 9;
        l.info.firstDay = 5;
        l.info.firstMonth = month;
        l.info.firstYear = 14;
        // Has to be taken before the move below, which leaves data without a dependable size.
        l.info.dataLength = int(data.size());
        l.data = std::move(data);
        return l;
    }

private:
    // A name without an entry gets 0 from operator[] and succeeds. With 2 scripted, two calls
    // return failureCode and the third returns 0.
    int result(const std::string& name) {
        calls.push_back(name);
        int& left = failuresLeft[name];
        if (left > 0) {
            --left;
            return failureCode;
        }
        return 0;
    }
};

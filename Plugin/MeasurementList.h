#pragma once

#include "HW2Driver/HW2Driver.h"

#include <string>

namespace plugin {

// A recorder's measurement list as the driver hands it out, given back when this goes.
class MeasurementList {
public:
    explicit MeasurementList(const std::string& driverId)
        : count_(HW2_getMeasurementInfosEx(driverId.c_str(), &infos_)) {}
    ~MeasurementList() { release(); }
    MeasurementList(const MeasurementList&) = delete;
    MeasurementList& operator=(const MeasurementList&) = delete;

    int count() const { return infos_ ? count_ : 0; }
    const HW2_MeasurementInfo& operator[](int i) const { return infos_[i]; }
    // True when the driver had handed out a list and took it back. The driver leaves the
    // pointer as it was, so it is cleared here.
    bool release() {
        const bool released = HW2_freeMeasurementInfos(&infos_) == 1;
        infos_ = nullptr;
        return released;
    }

private:
    HW2_MeasurementInfo* infos_ = nullptr;
    int count_;
};

} // namespace plugin

/*
 * Runs the slow driver calls for HW2 recorders on worker threads: downloading chosen measurements,
 * surveying the connected recorders, and setting clocks and erasing. The workers test for a stop
 * request between driver calls, because a call that has begun is not interrupted here. Where a
 * serial is known it is compared before data is read or erased, since a driver position can come
 * to hold another recorder. Results gathered in plain members belong to the worker until its run
 * has ended.
 */
#include "recorders/NewHartwatchThreads.h"

#include "shell/common/TCommon.h"

#include <utility>

TNewHartwatchReader::TNewHartwatchReader(Hw2Api& api)
    : vcl::Thread(AtProgramEnd::StopAndLeave), NewHartwatchDevice(api) {}

TNewHartwatchReader::~TNewHartwatchReader() {
    // The wait has to happen in this destructor: Execute uses members of this class, and they
    // would be gone by the time the base class's destructor runs. The other workers' destructors
    // do the same.
    terminate();
    waitFor();
}

void TNewHartwatchReader::reportProgress(double percent) {
    // Stored before the handler runs, so a handler or a poller that reads progress finds the new
    // value.
    progress = percent;
    if (OnReadProgress)
        synchronize([this, percent] { OnReadProgress(percent); });
}

std::unique_ptr<NewHartwatchLog> TNewHartwatchReader::download(const HW2_MeasurementInfo& info) {
    auto log = std::make_unique<NewHartwatchLog>(logFromInfo(info));
    HW2_MeasurementData data{};
    const bool read = api_.getMeasurementData(deviceIndex, int(info.guid), &data) == 1 &&
                      fillFromMeasurementData(data, *log);
    // Runs whether or not the download succeeded, and only after the samples were copied into the
    // log's own vectors. A failed release also discards the log.
    const bool freed = api_.freeMeasurementData(&data) == 1;
    return read && freed ? std::move(log) : nullptr;
}

void TNewHartwatchReader::Execute() {
    reportProgress(0);
    // An empty expectedSerial skips this check. Returning here is fine for the driver's list,
    // which has not been fetched yet.
    if (!expectedSerial.isEmpty() && !carriesSerial(deviceIndex, expectedSerial)) {
        setState(Failed);
        return;
    }
    HW2_MeasurementInfo* infos = nullptr;
    const int count = api_.getMeasurementInfos(deviceIndex, &infos);
    bool failed = false;
    // The list is searched afresh for each id, which keeps the logs in the order of selectedIds;
    // an id given twice is downloaded twice.
    for (std::size_t position = 0; position < selectedIds.size() && !terminated(); ++position) {
        const HW2_MeasurementInfo* info = nullptr;
        for (int i = 0; infos != nullptr && i < count && info == nullptr; ++i) {
            if (infos[i].guid == selectedIds[position])
                info = &infos[i];
        }
        if (info == nullptr)
            continue;
        auto log = download(*info);
        if (!log) {
            failed = true;
            break;
        }
        logs.push_back(std::move(log));
        // Skipped ids report nothing but still count in the position: of four ids with the second
        // one missing, the reports are 25, 75 and 100.
        reportProgress(double(position + 1) / double(selectedIds.size()) * 100.0);
    }
    // The stop, the failure and the normal end all pass through here. No info pointer may be used
    // after this call.
    const bool freed = api_.freeMeasurementInfos(&infos) == 1;
    setState(freed && !failed ? Done : Failed);
}

TNewMultiHartwatchReader::TNewMultiHartwatchReader(Hw2Api& api)
    : vcl::Thread(AtProgramEnd::StopAndLeave), api_(api) {}

TNewMultiHartwatchReader::~TNewMultiHartwatchReader() {
    terminate();
    waitFor();
}

// The final state is stored after the run: whoever sees it sees every record.
const TNewMultiHartwatchReader::Records& TNewMultiHartwatchReader::infos() const {
    static const Records none;
    return state() == Done ? infos_ : none;
}

TNewMultiHartwatchReader::Records TNewMultiHartwatchReader::takeInfos() {
    // The records are moved out, so a second call returns an empty list.
    return state() == Done ? std::move(infos_) : Records();
}

void TNewMultiHartwatchReader::Execute() {
    NewHartwatchDevice device(api_);
    const int count = device.getDeviceCount();
    for (int index = 0; index < count && !terminated(); ++index) {
        auto record = std::make_unique<NewHartwatchMultiInfo>();
        record->deviceIndex = index;
        record->tickCount = tickCount();
        record->ok = readRecorder(device, *record);
        // A recorder that could not be read is added as well, so a record's place in the list
        // equals its deviceIndex.
        infos_.push_back(std::move(record));
    }
}

// Status, then settings, then the list, each only while the run goes on.
bool TNewMultiHartwatchReader::readRecorder(NewHartwatchDevice& device, NewHartwatchMultiInfo& record) const {
    const int index = record.deviceIndex;
    // A stop or failure part way gives false although info or settings may already be filled, so
    // those fields count only when ok is set.
    return !terminated() && device.getDeviceStatus(index, record.info) && !terminated() &&
           device.getSettings(index, record.settings) && !terminated() &&
           device.getMeasurementList(index, record.logs);
}

TNewMultiHartwatchWriter::TNewMultiHartwatchWriter(Hw2Api& api)
    : vcl::Thread(AtProgramEnd::StopAndLeave), api_(api) {}

TNewMultiHartwatchWriter::~TNewMultiHartwatchWriter() {
    terminate();
    waitFor();
}

void TNewMultiHartwatchWriter::Execute() {
    NewHartwatchDevice device(api_);
    failureCount = 0;
    // A stop does not leave the loop: the remaining serials get no index, cause no driver call and
    // are counted as failures. With five serials and a stop after two successes, failureCount is
    // 3.
    for (const QString& serial : serials) {
        const std::optional<int> index = terminated() ? std::nullopt : device.findRecorder(serial);
        const bool done = index && !terminated() && device.setDeviceTime(*index, common().now()) &&
                          !terminated() && device.deleteAllMeasurements(*index, serial);
        if (!done)
            ++failureCount;
    }
}

TNewHartwatchEraser::TNewHartwatchEraser(Hw2Api& api, int deviceIndex, QString expectedSerial)
    : vcl::Thread(AtProgramEnd::StopAndLeave), api_(api), deviceIndex_(deviceIndex),
      expectedSerial_(std::move(expectedSerial)) {}

TNewHartwatchEraser::~TNewHartwatchEraser() {
    terminate();
    waitFor();
}

void TNewHartwatchEraser::Execute() {
    NewHartwatchDevice device(api_);
    if (clockFirst) {
        // Returning here leaves erased at false. The stop request is tested again after the serial
        // check, which may itself have taken long.
        if (terminated() || !device.carriesSerial(deviceIndex_, expectedSerial_) || terminated() ||
            !device.setDeviceTime(deviceIndex_, *clockFirst))
            return;
        if (OnClockSet)
            synchronize(OnClockSet);
    }
    NewHartwatchSettings answering;
    // Only the success of this read matters; the settings themselves are thrown away.
    const bool answers = !readSettingsFirst || (!terminated() && device.getSettings(deviceIndex_, answering));
    erased = answers && !terminated() && device.deleteAllMeasurements(deviceIndex_, expectedSerial_);
}

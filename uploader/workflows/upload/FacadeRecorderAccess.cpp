/*
 * Puts the upload flow's recorder calls through to one TIbiDeviceReader and keeps no state of its
 * own. Answers such as the search outcome, the transfer result and the log vector are therefore
 * whatever the reader holds when asked. The search and the transfer each store their continuations
 * in the reader's callback fields before starting the work, so a later call replaces the callbacks
 * of an earlier one.
 */
#include "workflows/upload/FacadeRecorderAccess.h"

#include "recorders/reading/TIbiDeviceReader.h"

void FacadeRecorderAccess::reset() {
    reader_.reset();
}

QString FacadeRecorderAccess::deviceTypeName() const {
    return reader_.getDeviceTypeName();
}

QString FacadeRecorderAccess::deviceSerial() const {
    return reader_.getDeviceSerial();
}

int FacadeRecorderAccess::majorVersion() const {
    return reader_.getDeviceMajorVersion();
}

int FacadeRecorderAccess::minorVersion() const {
    return reader_.getDeviceMinorVersion();
}

int FacadeRecorderAccess::usageSeconds() const {
    return reader_.getUsageSeconds();
}

int FacadeRecorderAccess::lifetimeMeasurements() const {
    return reader_.getLifetimeMeasurements();
}

void FacadeRecorderAccess::find(int deviceType, Continuation onComplete) {
    reader_.OnSearchComplete = std::move(onComplete);
    // Every value other than FirstGeneration goes to the newer search, so an unexpected type is
    // not rejected here.
    if (deviceType == TIbiDeviceReader::FirstGeneration)
        reader_.findHavelmoorDevice();
    else
        reader_.findNewHavelmoorDevice();
}

DeviceSearchOutcome FacadeRecorderAccess::searchOutcome() const {
    return reader_.searchOutcome;
}

void FacadeRecorderAccess::transferData(std::int64_t userId, const QString& personName,
                                        Continuation onComplete, Continuation onFailed) {
    reader_.OnTransferFailed = std::move(onFailed);
    reader_.OnTransferComplete = std::move(onComplete);
    reader_.transferData(userId, personName, false);
}

int FacadeRecorderAccess::transferResult() const {
    return reader_.transferResult;
}

const std::vector<IbiDataElement>* FacadeRecorderAccess::results() const {
    // The vector stays with the reader; callers only borrow the pointer.
    return reader_.getResultsVector();
}

bool FacadeRecorderAccess::eraseRequested() const {
    return reader_.eraseRequested;
}

bool FacadeRecorderAccess::deleteLogs() {
    return reader_.deleteLogs();
}

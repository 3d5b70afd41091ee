/*
 * Adapts a TIbiDeviceReader to the RecorderAccess interface, so that the upload flow can search,
 * read and erase a recorder without depending on the reader's own type.
 */
#pragma once

#include "workflows/upload/RecorderAccess.h"

class TIbiDeviceReader;

// The single-device upload's recorder through the reading facade.
class FacadeRecorderAccess : public RecorderAccess {
public:
    explicit FacadeRecorderAccess(TIbiDeviceReader& reader) : reader_(reader) {}

    void reset() override;
    QString deviceTypeName() const override;
    QString deviceSerial() const override;
    int majorVersion() const override;
    int minorVersion() const override;
    int usageSeconds() const override;
    int lifetimeMeasurements() const override;
    void find(int deviceType, Continuation onComplete) override;
    DeviceSearchOutcome searchOutcome() const override;
    void transferData(std::int64_t userId, const QString& personName, Continuation onComplete,
                      Continuation onFailed) override;
    int transferResult() const override;
    const std::vector<IbiDataElement>* results() const override;
    bool eraseRequested() const override;
    bool deleteLogs() override;

private:
    // Borrowed, not owned: the reader must outlive this object, and its state is shared with
    // whoever else uses the same reader.
    TIbiDeviceReader& reader_;
};

#pragma once

#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/tests/FakeReading.h"
#include "workflows/single/AccountUpload.h"
#include "workflows/single/FlowReporting.h"

#include <QStringList>

// What the single-recorder flows told the user and showed, in order.
class RecordingMessages : public singleflows::FlowMessages, public singleflows::FlowProgress {
public:
    void connectionProblem(const QString& name) override {
        said << QStringLiteral("connection problem: ") + name;
    }
    void webServiceError() override { said << QStringLiteral("web service error"); }
    void uploadCompleted() override { said << QStringLiteral("upload completed"); }
    void savedToFiles() override { said << QStringLiteral("saved to files"); }
    void saveFailed(const QString& folder) override { said << QStringLiteral("save failed: ") + folder; }
    void unusablePrefix() override { said << QStringLiteral("unusable prefix"); }
    void nothingLoadedNothingErased() override { said << QStringLiteral("nothing loaded, nothing erased"); }
    void show(const QString& captionId, const QString& textId) override {
        progress << QStringLiteral("show ") + captionId + u' ' + textId;
    }
    void close() override { progress << QStringLiteral("close"); }

    QStringList said;
    QStringList progress;
};

// The facade over fake reader windows and a fake header request, with a dispatcher the test pumps.
struct FakeFacade {
    FakeFacade() { reader.setEnvironment({&first, &second, &headers, &dispatcher}); }

    // A recorder of the generation found by a search, as the main window leaves the facade.
    void found(int generation) {
        if (generation == 1) {
            first.state.outcome = MeasurementsFound;
            reader.findHavelmoorDevice();
            first.finishSearch();
        } else {
            second.state.outcome = MeasurementsFound;
            reader.findNewHavelmoorDevice();
        }
        dispatcher.pump();
    }
    FakeReaderState& window(int generation) { return generation == 1 ? first.state : second.state; }

    ManualDispatcher dispatcher;
    FakeFirstGeneration first;
    FakeSecondGeneration second;
    FakeHeaderService headers;
    TIbiDeviceReader reader;
};

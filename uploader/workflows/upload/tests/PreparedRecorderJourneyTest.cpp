// A recorder prepared for an assessment, then used for a measurement, is uploaded by the
// single-device upload to that assessment as it was prepared.
#include "UploadJourney.h"
#include "workflows/preparation/DevicePreparator.h"
#include "workflows/preparation/TFormDevicePreparation.h"
#include "workflows/preparation/ThreadedPreparationServices.h"

#include <gmock/gmock.h>

namespace {

// Assessment 102 of person 10, reserved for no recorder yet.
constexpr std::int64_t assessment = 102;

class PreparedRecorderJourney : public UploadJourney {
protected:
    // The preparation window over the real recorder side, as the program's prepare action runs
    // it: any recorder, cleared after the question.
    void prepare() {
        prompts.push({vcl::mrYes}); // clear the recorder
        prompts.push({vcl::mrOk});  // the battery notice
        TFormDevicePreparation preparation{nullptr, &preparator, &preparationServices};
        preparation.assessmentId = assessment;
        preparation.setDevice(0, QString());
        preparation.askBeforeErase = true;
        preparation.showModal();
        ASSERT_EQ(preparation.result, 0) << prompts.messages(u' ').join(u'\n').toStdString();
        preparationMessages = prompts.messages(u' ');
        loop.service.clearRequests();
    }

    // The upload went to the assessment as prepared, without a person or assessment question.
    void expectUploadedAsPrepared(const QString& serial, const std::vector<std::uint16_t>& rr) {
        EXPECT_EQ(prompts.messages(u' '), preparationMessages);
        const std::vector<analysis::Measurement> uploaded = storedMeasurements(10);
        ASSERT_EQ(uploaded.size(), 1u);
        EXPECT_EQ(uploaded[0].assessmentId, std::optional<std::int64_t>(assessment));
        EXPECT_EQ(uploaded[0].deviceName, std::optional<std::string>(serial.toStdString()));
        EXPECT_EQ(uploaded[0].rr, rr);
        EXPECT_EQ(listedNames().size(), 1);
        EXPECT_EQ(mainWindowMessages, QStringList{"upload completed"});
    }

    DevicePreparator preparator;
    ThreadedPreparationServices preparationServices{front};
    QStringList preparationMessages;
};

TEST_F(PreparedRecorderJourney, Hw2RecorderLandsOnItsAssessment) {
    sim.simulator.removeRecorder(reservedSerial);
    auto recorder = sim.addRecorder("HW0000000031", {1001, 1002});
    prepare();
    ASSERT_TRUE(recorder->measurements().empty());

    recorder->addMeasurement(measurement(21, 10, 240));
    startSequence();

    EXPECT_EQ(operations(), (QStringList{"getReservees", "getAssessment", "getMeasurementHeaders",
                                         "setSomeDeviceStatistics", "createMeasurements"}));
    expectUploadedAsPrepared("HW0000000031", measurement(21, 10, 240).expected.beats);
    EXPECT_TRUE(recorder->measurements().empty());
}

TEST_F(PreparedRecorderJourney, FirstGenerationRecorderLandsOnItsAssessment) {
    sim.simulator.removeRecorder(reservedSerial);
    hmoorsim::RecorderState state = firstGenerationRecorder();
    state.serialNumber = 4712;
    SimulatedHmoorRecorder recorder(state);
    prepare();
    ASSERT_TRUE(recorder.recorder.state().measurements.empty());

    state = recorder.recorder.state();
    state.measurements.push_back(SimulatedHmoorRecorder::measurement(firstGenerationNewBeats(), 40));
    recorder.recorder.setState(state);
    startSequence(TIbiDeviceReader::FirstGeneration);

    EXPECT_EQ(operations(),
              (QStringList{"getReservees", "getAssessment", "getMeasurementHeaders", "createMeasurements"}));
    expectUploadedAsPrepared("HV004712", firstGenerationNewBeats());
    EXPECT_TRUE(recorder.recorder.state().measurements.empty());
    EXPECT_EQ(recorder.writes().back(), "CGERASE");
}

} // namespace

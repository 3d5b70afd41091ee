#pragma once

#include "HW2Driver/tests/SimulatorFixture.h"
#include "Plugin/tests/harness/PluginLibrary.h"
#include "Plugin/tests/harness/TestPage.h"
#include "testsupport/EnvScope.h"
#include "testsupport/TemporaryFolder.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pluginharness {

// One test of the real plug-in library over the real driver and simulated recorders: a private
// data home and home folder, the library loaded and initialised, and one page on it. TearDown
// ends the library's use (which waits for its workers), checks every answer and unloads it.
class PluginFixture : public SimulatorFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A recorder whose serial the page sees as `pageSerial` (at most 12 characters).
    std::shared_ptr<hw2sim::Recorder> addRecorder(const std::string& pageSerial);

    // "<data home>/Havelmoor Files/Zeredira Plugin/<subfolder>".
    std::string dataFolder(const std::string& subfolder) const;
    // The plug-in's log, "" when it was never written.
    std::string logText() const;
    // Names of the files directly in a folder, sorted.
    static std::vector<std::string> filesIn(const std::string& folder);
    // Every regular file under the temporary root.
    std::vector<std::string> allFiles() const;

    testsupport::TemporaryFolder temporary_;
    const std::string root_ = temporary_.path();
    std::unique_ptr<testsupport::EnvScope> dataHome_;
    std::unique_ptr<testsupport::EnvScope> home_;
    std::unique_ptr<PluginLibrary> library_;
    std::unique_ptr<TestPage> page_;
};

} // namespace pluginharness

/*
 * Sets up and takes down the surroundings of one plug-in test, and reads back what the plug-in
 * wrote to disk. Both environment variables point below the temporary root before the library is
 * loaded, and teardown undoes the steps in reverse.
 */
#include "Plugin/tests/harness/PluginFixture.h"

#include "Plugin/DataFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace pluginharness {

void PluginFixture::SetUp() {
    SimulatorFixture::SetUp();
    ASSERT_FALSE(root_.empty());
    dataHome_ = std::make_unique<testsupport::EnvScope>(plugin::kDataHomeVariable, root_ + "/data");
    home_ = std::make_unique<testsupport::EnvScope>("HOME", root_ + "/home");
    library_ = std::make_unique<PluginLibrary>();
    ASSERT_EQ(library_->error(), "");
    ASSERT_EQ(library_->initialize(), 1);
    page_ = std::make_unique<TestPage>(*library_);
}

void PluginFixture::TearDown() {
    // Teardown also runs after a failed assertion in SetUp, so the library or the page may be
    // missing here.
    if (library_ && library_->error().empty()) {
        library_->shutdown();
        if (page_)
            page_->checkAnswers();
    }
    // The page holds objects whose code lives in the library, so it must go before the library is
    // unloaded.
    page_.reset();
    library_.reset();
    home_.reset();
    dataHome_.reset();
    SimulatorFixture::TearDown();
}

std::shared_ptr<hw2sim::Recorder> PluginFixture::addRecorder(const std::string& pageSerial) {
    std::string id = pageSerial;
    // A short serial is padded to 12 characters: "AB12" becomes "AB12XXXXXXXX". A longer one is
    // cut.
    id.resize(12, 'X');
    return simulator.addRecorder(id);
}

std::string PluginFixture::dataFolder(const std::string& subfolder) const {
    return root_ + "/data/Havelmoor Files/Zeredira Plugin/" + subfolder;
}

std::string PluginFixture::logText() const {
    std::ifstream file(dataFolder("hw2_log") + "/hw2_log.txt", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> PluginFixture::filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a missing folder gives an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> PluginFixture::allFiles() const {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(root_, error)) {
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), root_).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace pluginharness

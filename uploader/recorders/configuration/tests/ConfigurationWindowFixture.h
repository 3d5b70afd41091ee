#pragma once

#include "platform/vcl/Prompts.h"
#include "recorders/configuration/TFormNewHartwatchConf.h"
#include "shell/controls/MessageBoxScript.h"
#include "testsupport/Languages.h"
#include "testsupport/SimulatedRecorders.h"

#include <gtest/gtest.h>
#include <set>

// The configuration windows over the real HW2Driver and simulated recorders, with the message
// boxes answered by a script and the option kept in memory.
class ConfigurationWindowTest : public testing::Test {
protected:
    ConfigurationWindowTest() : scopedPrompts_(script) { testsupport::useEnglishTexts(); }

    // A recorder with this many measurements.
    std::shared_ptr<hw2sim::Recorder> plug(const std::string& id, int measurements = 2) {
        std::vector<std::uint32_t> ids;
        for (int i = 1; i <= measurements; ++i)
            ids.push_back(static_cast<std::uint32_t>(i));
        return sim.addRecorder(id, ids, 20);
    }

    TFormNewHartwatchConf::Environment confEnvironment(TFormNewHartwatchAdvSettings* advanced = nullptr) {
        return {&hw2Driver(), [this] { return now; }, [this] { return autoSync; },
                [this](bool on) { storedAutoSync.push_back(on); }, advanced};
    }

    // The message lines the script answered, in order.
    QStringList shownLines() const {
        QStringList lines;
        for (const MessageBoxScript::Shown& shown : script.shown())
            lines << shown.lines.join(u'\n');
        return lines;
    }

    // The last of them; empty when none was shown.
    QString lastShownLine() const {
        const QStringList lines = shownLines();
        return lines.isEmpty() ? QString() : lines.back();
    }

    static QString english(const char* id) { return testsupport::englishText(id); }

    // Offsets of the recorder's settings block that differ.
    static std::set<int> changedBytes(const hw2sim::SettingsBlock& before,
                                      const hw2sim::SettingsBlock& after) {
        std::set<int> changed;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i] != after[i])
                changed.insert(static_cast<int>(i));
        }
        return changed;
    }

    SimulatedHw2Recorders sim;
    MessageBoxScript script;
    bool autoSync = false;
    std::vector<bool> storedAutoSync;
    TDateTime now = TDateTime::encode(2026, 5, 4, 13, 14, 15, 600);

private:
    vcl::ScopedPrompts scopedPrompts_;
};

#pragma once

#include "simulators/hmoor/RecorderModel.h"

#include <string>

namespace hmoorsim {

struct SimConfig {
    RecorderState state;
    Faults faults;
    bool logCommands = false;
};

// Applies one "key=value" setting (the keys are listed in README.md); false with a message in
// error when the key or value is not understood.
bool applySetting(SimConfig& config, const std::string& setting, std::string& error);
// Applies every non-empty line of a file that does not begin with '#'.
bool applyConfigFile(SimConfig& config, const std::string& path, std::string& error);

} // namespace hmoorsim

#pragma once

#include "Simulator.h"

#include <istream>
#include <stdexcept>

namespace hw2sim {

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads recorders, their measurements and faults from a text description (see README.md);
// throws ConfigError naming the line.
void loadConfig(std::istream& text, Simulator& simulator);

// Plugs in `recorders` recorders "HW2SIM000001", "HW2SIM000002", ... each with `measurements`
// measurements of `beats` beats, alternately with 8-bit and 14-bit samples.
void addStandardRecorders(Simulator& simulator, int recorders, int measurements, int beats);

} // namespace hw2sim

/*
 * Turns an engine value into the text that labels test cases.
 */
#include "testsupport/OptionsEngines.h"

namespace testsupport {

std::string engineName(OptionsEngine engine) {
    return engine == OptionsEngine::Firebird ? "Firebird" : "Sqlite";
}

} // namespace testsupport

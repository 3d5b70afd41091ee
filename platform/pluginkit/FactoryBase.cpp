/*
 * Answers description queries by an exact, case-sensitive search of the configured MIME types, so
 * a type with parameters appended does not match.
 */
#include "platform/pluginkit/FactoryBase.h"

#include <algorithm>

namespace pluginkit {

std::string FactoryBase::getPluginDescription(const std::string& mimeType) const {
    const auto& types = config_.mimeTypes;
    if (std::find(types.begin(), types.end(), mimeType) != types.end())
        return config_.description;
    return "Unknown Description";
}

} // namespace pluginkit

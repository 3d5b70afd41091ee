#pragma once

#include "platform/pluginkit/Variant.h"

#include <nlohmann/json.hpp>

namespace nativehost {

// Page values arrive as JSON: objects become maps (the kit hands them to the library as page
// objects by value), arrays lists. Deeper nesting than a page call needs is refused.
inline constexpr int kMaxJsonDepth = 16;

// Throws std::invalid_argument for values nested deeper than kMaxJsonDepth.
pluginkit::variant toVariant(const nlohmann::json& value, int depth = 0);
// Answers go back as JSON; a page object reference has no JSON form and becomes null.
nlohmann::json toJson(const pluginkit::variant& value);

} // namespace nativehost

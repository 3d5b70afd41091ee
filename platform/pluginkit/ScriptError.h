#pragma once

#include <stdexcept>
#include <string>

namespace pluginkit {

// An error that a member call raises in the page's script, with a message for the page.
class script_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Wrong number of arguments, or an argument that does not convert to the member's type.
class invalid_arguments : public script_error {
public:
    invalid_arguments() : script_error("Invalid arguments") {}
};

} // namespace pluginkit

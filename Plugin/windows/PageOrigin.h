#pragma once

#include <string>

namespace plugin::com {

// The origin of an http or https page address as a browser reads the address and writes its
// origin: a backslash is a slash, user information ends at the last '@' before the path; scheme
// and host in lower case, and the port only when it is not the scheme's default. A blob: address
// has the origin of the http or https address it holds. Empty for any other scheme (a blob: in a
// blob: included) and for an address without host or with a port that is no number up to 65535.
std::string originOfAddress(const std::string& address);

} // namespace plugin::com

#pragma once

#include <string>

// The value of the Proxy-Authorization header for Basic credentials: "Basic " and the base64 of
// "user:password" in UTF-8, at any length; empty when the user name or the password is empty, and
// then no header goes.
std::string basicProxyAuthorization(const std::string& user, const std::string& password);

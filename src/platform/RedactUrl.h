#pragma once
// Addresses as they may be printed: a user name and password in the address
// ("https://user:pw@host/") are secrets and never reach a line, a message or a
// report; they print as "https://***@host/".
#include <string>

namespace platform {

// `url` with the user information of its authority (the text before the last
// "@" of the part between "//" and the next "/", "?" or "#") replaced by "***".
// An address without a scheme is read as starting with its authority. Anything
// else is returned unchanged.
std::string RedactUrl(const std::string& url);

}  // namespace platform

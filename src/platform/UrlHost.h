#pragma once
// The "host:port" an address goes to, as the download lanes and the answer
// times count hosts.
#include <string>

namespace platform {

// "host:port" of `url` (in lower case, the scheme's port when
// none is written), or empty when it has no host.
std::string UrlHost(const std::string& url);

}  // namespace platform

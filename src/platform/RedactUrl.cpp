#include "platform/RedactUrl.h"

#include <algorithm>

namespace platform {

std::string RedactUrl(const std::string& url) {
    const size_t scheme = url.find("://");
    // A "/" before "://" means the "://" sits in the path, not after a scheme.
    const bool hasScheme = scheme != std::string::npos && url.find_first_of("/?#") > scheme;
    const size_t authority = hasScheme ? scheme + 3 : 0;
    const size_t authorityEnd = std::min(url.find_first_of("/?#", authority), url.size());
    if (authorityEnd == authority) return url;
    const size_t at = url.rfind('@', authorityEnd - 1);
    if (at == std::string::npos || at < authority) return url;
    return url.substr(0, authority) + "***" + url.substr(at);
}

}  // namespace platform

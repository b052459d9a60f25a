/*
 * Goes by the text alone: what follows the last slash, then what follows the last dot in that,
 * decides.
 */
#include "download/IsFileUrl.h"

bool IsFileUrl(std::string_view url) {
    size_t slash = url.rfind('/');
    if (slash == std::string_view::npos) return false;
    std::string_view segment = url.substr(slash + 1);
    size_t dot = segment.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string_view extension = segment.substr(dot + 1);
    return extension != "com" && extension != "net" && extension != "cn";
}

#pragma once
// One patch of the catalogue, read from a JSON tool object.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

struct cJSON;

namespace platform {
class Utf8ToAnsiConverter;
}

struct ToolInfo {
    int32_t toolInfoId = 0;
    int32_t toolTagId = 0;
    std::string toolUrl;
    std::string toolName;
    std::string toolIconUrl;
    std::string picUrl;
    std::string toolTitle;
    std::string iconFileName;  // the part of toolIconUrl after its last "/"
    double score = 0;          // integer part of "score" / 10
    int32_t count = 0;
    double size = 0;           // megabytes ("size" is kilobytes)
    std::set<int32_t> conflictToolInfoIds;

    // Fields whose key is missing or of another JSON type keep their defaults;
    // of two keys equal but for case, the first one counts. Texts are taken as
    // they are, or, given a converter, from UTF-8 into the ANSI code page.
    static ToolInfo FromJson(const cJSON* object, platform::Utf8ToAnsiConverter* converter = nullptr);
    // "12,7,,12" -> {7, 12}; each item read like atoi.
    static std::set<int32_t> ParseConflictList(std::string_view text);
};

#include "catalogue/ToolInfo.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdint>

#include "catalogue/JsonFields.h"

using namespace jsonfields;

namespace {

// Leading blanks, an optional sign, then the leading digits; 0 without digits.
int32_t ReadDecimal(const std::string& item) {
    size_t i = 0;
    while (i < item.size() && (item[i] == ' ' || (item[i] >= '\t' && item[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) negative = item[i++] == '-';
    // Out-of-range numbers saturate, as the C runtime's atoi does on Windows.
    int64_t value = 0;
    for (; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (item[i] - '0'), int64_t{1} << 32);
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::string IconFileName(const std::string& url) {
    size_t slash = url.rfind('/');
    return slash == std::string::npos ? std::string() : url.substr(slash + 1);
}

}  // namespace

std::set<int32_t> ToolInfo::ParseConflictList(const std::string& text) {
    std::set<int32_t> ids;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) ids.insert(ReadDecimal(text.substr(start, comma - start)));
        start = comma + 1;
    }
    return ids;
}

ToolInfo ToolInfo::FromJson(const cJSON* object) {
    ToolInfo tool;
    ReadInt(object, "toolInfoId", tool.toolInfoId);
    ReadInt(object, "toolTagId", tool.toolTagId);
    ReadString(object, "toolUrl", tool.toolUrl);
    ReadString(object, "toolName", tool.toolName);
    ReadString(object, "toolIconUrl", tool.toolIconUrl);
    ReadString(object, "picUrl", tool.picUrl);
    ReadString(object, "toolTitle", tool.toolTitle);
    tool.iconFileName = IconFileName(tool.toolIconUrl);
    int32_t score = 0;
    ReadInt(object, "score", score);
    tool.score = score / 10.0;
    ReadInt(object, "count", tool.count);
    double kilobytes = 0;
    ReadDouble(object, "size", kilobytes);
    tool.size = kilobytes * 0.0009765625;
    std::string conflicts;
    ReadString(object, "conflictToolInfoId", conflicts);
    tool.conflictToolInfoIds = ParseConflictList(conflicts);
    return tool;
}

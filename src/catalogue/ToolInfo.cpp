/*
 * Builds a ToolInfo from one JSON tool object. FromJson sorts the object's members into slots by
 * key in a single pass, then reads each slot into its typed field and derives the icon file name,
 * the score and the size in megabytes. The conflict list arrives as comma-joined text and becomes
 * a set of ids, each item parsed by ReadDecimal.
 */
#include "catalogue/ToolInfo.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "catalogue/JsonFields.h"

using namespace jsonfields;

namespace {

// Leading blanks, an optional sign, then the leading digits; 0 without digits.
int32_t ReadDecimal(std::string_view item) {
    size_t i = 0;
    while (i < item.size() && (item[i] == ' ' || (item[i] >= '\t' && item[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) negative = item[i++] == '-';
    // Out-of-range numbers saturate, as the C runtime's atoi does on Windows.
    int64_t value = 0;
    // The cap of 2^32 keeps value far from int64 overflow however many digits follow, yet lies
    // outside int32, so the clamp below still saturates: "99999999999" gives 2147483647, and with
    // a minus sign -2147483648.
    for (; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (item[i] - '0'), int64_t{1} << 32);
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Empty when the address has no slash or ends in one.
std::string IconFileName(const std::string& url) {
    size_t slash = url.rfind('/');
    return slash == std::string::npos ? std::string() : url.substr(slash + 1);
}

// The order must match kKeys, since a field's value is its index there. kFieldCount also serves as
// the slot for unknown keys.
enum Field {
    kToolInfoId,
    kToolTagId,
    kToolUrl,
    kToolName,
    kToolIconUrl,
    kPicUrl,
    kToolTitle,
    kScore,
    kCount,
    kSize,
    kConflicts,
    kFieldCount
};

// Literals, so each one ends in a NUL for KeyEquals.
constexpr std::string_view kKeys[kFieldCount] = {"toolInfoId", "toolTagId", "toolUrl",  "toolName",
                                                 "toolIconUrl", "picUrl",   "toolTitle", "score",
                                                 "count",       "size",     "conflictToolInfoId"};

// The field a member's key names; kFieldCount for none.
int FieldOf(const char* key) {
    if (!key) return kFieldCount;
    const size_t length = std::strlen(key);
    for (int field = 0; field < kFieldCount; ++field)
        if (kKeys[field].size() == length && KeyEquals(key, kKeys[field].data())) return field;
    return kFieldCount;
}

}  // namespace

std::set<int32_t> ToolInfo::ParseConflictList(std::string_view text) {
    std::set<int32_t> ids;
    size_t start = 0;
    // A last item without a comma runs to the end of the text, after which start passes the size
    // and the loop ends. Empty items are skipped, but one without digits, such as "x", adds the id
    // 0.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        if (comma > start) ids.insert(ReadDecimal(text.substr(start, comma - start)));
        start = comma + 1;
    }
    return ids;
}

ToolInfo ToolInfo::FromJson(const cJSON* object, platform::Utf8ToAnsiConverter* converter) {
    // One walk over the members instead of a case-insensitive lookup per field;
    // the first member of each key wins, as the lookup would find it.
    const cJSON* members[kFieldCount + 1] = {};
    for (const cJSON* item = object ? object->child : nullptr; item; item = item->next) {
        const int field = FieldOf(item->string);
        // Unknown keys share the extra slot at kFieldCount, which is not read below.
        if (!members[field]) members[field] = item;
    }
    ToolInfo tool;
    ReadIntValue(members[kToolInfoId], tool.toolInfoId);
    ReadIntValue(members[kToolTagId], tool.toolTagId);
    ReadStringValue(members[kToolUrl], tool.toolUrl, converter);
    ReadStringValue(members[kToolName], tool.toolName, converter);
    ReadStringValue(members[kToolIconUrl], tool.toolIconUrl, converter);
    ReadStringValue(members[kPicUrl], tool.picUrl, converter);
    ReadStringValue(members[kToolTitle], tool.toolTitle, converter);
    // Needs toolIconUrl, so it follows that read.
    tool.iconFileName = IconFileName(tool.toolIconUrl);
    int32_t score = 0;
    ReadIntValue(members[kScore], score);
    // A "score" of 47 becomes 4.7.
    tool.score = score / 10.0;
    ReadIntValue(members[kCount], tool.count);
    double kilobytes = 0;
    ReadDoubleValue(members[kSize], kilobytes);
    // The factor is 1/1024: 2048 kilobytes become 2.0.
    tool.size = kilobytes * 0.0009765625;
    std::string conflicts;
    ReadStringValue(members[kConflicts], conflicts, converter);
    tool.conflictToolInfoIds = ParseConflictList(conflicts);
    return tool;
}

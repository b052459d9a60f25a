/*
 * Turns one JSON tag object into a TagInfo, reading id and type through one shared number rule and
 * widening the name from the ANSI code page.
 */
#include "catalogue/TagInfo.h"

#include <cjson/cJSON.h>

#include "catalogue/JsonFields.h"
#include "platform/TextCodec.h"

namespace {
// A number gives its integer part; the literal true gives 1; anything else 0.
int32_t ReadTagNumber(const cJSON* object, const char* key) {
    // A missing key gives null, which both cJSON type checks reject, so it ends as 0.
    const cJSON* item = cJSON_GetObjectItem(object, key);
    if (cJSON_IsNumber(item)) return jsonfields::IntegerPart(item->valuedouble);
    if (cJSON_IsTrue(item)) return 1;
    return 0;
}
}  // namespace

TagInfo TagInfo::FromJson(const cJSON* object) {
    TagInfo tag;
    std::string name;
    jsonfields::ReadString(object, "tagName", name);
    tag.tagName = platform::AnsiToWide(name);
    tag.tagId = ReadTagNumber(object, "tagId");
    return tag;
}

int32_t TagInfo::TypeFromJson(const cJSON* object) { return ReadTagNumber(object, "tagType"); }

/*
 * Reads JSON members into variables the caller has already given defaults. The keyed reads look
 * the member up and hand the item, or null, to the value reads, which test its type before they
 * write. The lock in Parse is the one state the calls share.
 */
#include "catalogue/JsonFields.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "platform/TextCodec.h"

namespace jsonfields {

cJSON* Parse(const char* text, size_t length, const char** end) {
    static std::mutex oneAtATime;
    std::lock_guard<std::mutex> lock(oneAtATime);
    return cJSON_ParseWithLengthOpts(text, length, end, 0);
}

int32_t IntegerPart(double value) {
    // NaN fails both comparisons below and would reach the cast, so it is caught first.
    if (std::isnan(value)) return 0;
    // Casting a double outside the int32_t range is undefined, so the ends are clamped beforehand:
    // 3e9 gives 2147483647, while -2.7 passes both tests and gives -2.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::trunc(value));
}

bool KeyEquals(const char* key, const char* expected) {
    if (!key) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *expected; ++key, ++expected)
        if (lower(*key) != lower(*expected)) return false;
    // A shorter key has already failed in the loop, at its own terminator; this rejects a longer
    // one, such as "names" for "name".
    return *key == '\0';
}

void ReadIntValue(const cJSON* item, int32_t& target) {
    if (cJSON_IsNumber(item)) target = IntegerPart(item->valuedouble);
}

void ReadDoubleValue(const cJSON* item, double& target) {
    if (cJSON_IsNumber(item)) target = item->valuedouble;
}

void ReadStringValue(const cJSON* item, std::string& target, platform::Utf8ToAnsiConverter* converter) {
    if (!cJSON_IsString(item) || !item->valuestring) return;
    if (converter) target = converter->Convert(item->valuestring);
    else target = item->valuestring;
}

void ReadInt(const cJSON* object, const char* key, int32_t& target) {
    ReadIntValue(cJSON_GetObjectItem(object, key), target);
}

void ReadDouble(const cJSON* object, const char* key, double& target) {
    ReadDoubleValue(cJSON_GetObjectItem(object, key), target);
}

void ReadString(const cJSON* object, const char* key, std::string& target) {
    ReadStringValue(cJSON_GetObjectItem(object, key), target);
}

}  // namespace jsonfields

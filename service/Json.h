/*
 * Wraps cJSON so that a parsed or built tree has one owner, while the typed readers borrow items
 * from it. A missing key or a value of the wrong type gives the default instead of an error.
 */
#pragma once
// Small helpers over cJSON: an owning pointer and typed reads with defaults.
#include <cjson/cJSON.h>

#include <memory>
#include <string>

namespace service {

// Deleting the root frees its children too, so an item that belongs to a tree must not get a
// JsonPtr of its own.
struct JsonDeleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// Malformed text gives a null pointer, which the readers below accept and answer with their
// defaults.
inline JsonPtr ParseJson(const std::string& text) { return JsonPtr(cJSON_ParseWithLength(text.data(), text.size())); }

// Prints without formatting; empty when printing fails.
inline std::string PrintJson(const cJSON* item) {
    char* printed = cJSON_PrintUnformatted(item);
    if (!printed) return {};
    std::string text(printed);
    // The text comes from cJSON's allocator, so it goes back through cJSON_free.
    cJSON_free(printed);
    return text;
}

inline std::string JsonString(const cJSON* object, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) && item->valuestring ? item->valuestring : std::string();
}

inline double JsonNumber(const cJSON* object, const char* key, double fallback = 0) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsNumber(item) ? item->valuedouble : fallback;
}

inline int JsonInt(const cJSON* object, const char* key, int fallback = 0) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsNumber(item) ? item->valueint : fallback;
}

}  // namespace service

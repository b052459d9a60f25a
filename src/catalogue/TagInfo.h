#pragma once
// One tag of the catalogue; sets of tags are ordered and keyed by tagId alone.
#include <cstdint>
#include <string>

struct cJSON;

struct TagInfo {
    std::u16string tagName;  // widened from the ANSI code page
    int32_t tagId = 0;

    bool operator<(const TagInfo& other) const { return tagId < other.tagId; }

    static TagInfo FromJson(const cJSON* object);
    // The "tagType" of a tag object: read like tagId; 0 when missing.
    static int32_t TypeFromJson(const cJSON* object);
};

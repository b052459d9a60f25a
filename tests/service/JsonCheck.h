/*
 * Parses an answer into an owned cJSON tree and offers lookups for the fields the tests read most.
 * Missing or non-numeric values come back as -1, so a malformed answer fails a comparison instead
 * of crashing the test.
 */
#pragma once
// Reads test answers with cJSON.
#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <vector>

namespace servicetest {

struct JsonDoc {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root{nullptr, cJSON_Delete};
    explicit JsonDoc(const std::string& text) : root(cJSON_Parse(text.c_str()), cJSON_Delete) {}
    explicit operator bool() const { return root != nullptr; }
    // Null for a missing key or a failed parse. The result points into this document and must not
    // outlive it.
    const cJSON* operator[](const char* key) const { return cJSON_GetObjectItemCaseSensitive(root.get(), key); }
    int Code() const {
        const cJSON* code = (*this)["code"];
        return cJSON_IsNumber(code) ? code->valueint : -1;
    }
    // The integer `key` of every element of the "data" array.
    std::vector<int> DataInts(const char* key) const {
        std::vector<int> values;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, (*this)["data"]) {
            const cJSON* value = cJSON_GetObjectItemCaseSensitive(item, key);
            // The -1 keeps the element's place, so positions still match the array.
            values.push_back(cJSON_IsNumber(value) ? value->valueint : -1);
        }
        return values;
    }
    int Pages() const {
        const cJSON* pages = cJSON_GetObjectItemCaseSensitive((*this)["pageInfo"], "pages");
        return cJSON_IsNumber(pages) ? pages->valueint : -1;
    }
};

}  // namespace servicetest

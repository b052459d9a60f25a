#pragma once
// One answer of the catalogue service, checked: the body (UTF-8, read up to its
// first NUL) is parsed as JSON, then its string values are converted to the
// ANSI code page (unless kAsSent); the answer is
// usable only when its "code" is a number whose integer part is 200 and it has a
// "data" member. Text after the top-level value is ignored.
#include <memory>
#include <string>

struct cJSON;

class CatalogueAnswer {
public:
    // kAsSent leaves the strings in UTF-8, for readers that convert only the
    // fields they keep (a whole-catalogue answer holds tens of thousands).
    enum class Strings { kConverted, kAsSent };
    explicit CatalogueAnswer(const std::string& body, Strings strings = Strings::kConverted);

    explicit operator bool() const { return m_data != nullptr; }
    const cJSON* root() const { return m_root.get(); }
    // The "data" member; null when the answer failed the checks.
    const cJSON* data() const { return m_data; }

    // The elements of `array`, or nothing when it is not an array.
    template <class Fn>
    static void ForEach(const cJSON* array, Fn&& fn);

private:
    struct Deleter {
        void operator()(cJSON* p) const;
    };
    std::unique_ptr<cJSON, Deleter> m_root;
    const cJSON* m_data = nullptr;
};

#include <cjson/cJSON.h>

template <class Fn>
void CatalogueAnswer::ForEach(const cJSON* array, Fn&& fn) {
    if (!cJSON_IsArray(array)) return;
    for (const cJSON* item = array->child; item; item = item->next) fn(item);
}

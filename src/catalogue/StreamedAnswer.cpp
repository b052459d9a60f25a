#include "catalogue/StreamedAnswer.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <memory>

#include "catalogue/JsonFields.h"

namespace {

struct Deleter {
    void operator()(cJSON* p) const { cJSON_Delete(p); }
};
using JsonPtr = std::unique_ptr<cJSON, Deleter>;

// Nesting levels of arrays and objects in `item` (a scalar has none).
int Depth(const cJSON* item) {
    if (!cJSON_IsArray(item) && !cJSON_IsObject(item)) return 0;
    int deepest = 0;
    for (const cJSON* child = item->child; child; child = child->next) {
        const int depth = Depth(child);
        if (depth > deepest) deepest = depth;
    }
    return deepest + 1;
}

// The body as cJSON reads it: `end` is the NUL, which cJSON's buffer includes.
class Cursor {
public:
    Cursor(const char* text, size_t length) : m_at(text), m_end(text + length) {}

    bool AtEnd() const { return m_at >= m_end; }
    char Peek() const { return AtEnd() ? '\0' : *m_at; }
    void SkipByteOrderMark() {
        if (m_end - m_at >= 3 && std::memcmp(m_at, "\xEF\xBB\xBF", 3) == 0) m_at += 3;
    }
    // cJSON's white space: every byte up to 32.
    void SkipSpace() {
        while (!AtEnd() && static_cast<unsigned char>(*m_at) <= 32) ++m_at;
    }
    bool Take(char c) {
        SkipSpace();
        if (AtEnd() || *m_at != c) return false;
        ++m_at;
        return true;
    }
    // One JSON value parsed by cJSON, found `levelsAbove` levels deep in the
    // body; null when the whole body would not parse.
    JsonPtr Value(int levelsAbove) {
        SkipSpace();
        // cJSON skips a byte order mark at the start of what it is given;
        // inside a body it is not valid.
        if (AtEnd() || static_cast<unsigned char>(*m_at) == 0xEF) return nullptr;
        const char* end = nullptr;
        JsonPtr value(jsonfields::Parse(m_at, static_cast<size_t>(m_end - m_at) + 1, &end));
        if (!value || !end || Depth(value.get()) + levelsAbove > CJSON_NESTING_LIMIT) return nullptr;
        m_at = end;
        return value;
    }

private:
    const char* m_at;
    const char* m_end;
};

// The elements of an array, each parsed alone; false when it does not parse.
bool ReadArray(Cursor& in, int levelsAbove, const StreamedAnswer::OnElement* onElement) {
    if (!in.Take('[')) return false;
    in.SkipSpace();
    if (in.Peek() == ']') return in.Take(']');
    do {
        JsonPtr element = in.Value(levelsAbove + 1);
        if (!element) return false;
        if (onElement) (*onElement)(element.get());
    } while (in.Take(','));
    return in.Take(']');
}

}  // namespace

StreamedAnswer::StreamedAnswer(const std::string& body, const OnElement& onElement) {
    Cursor in(body.c_str(), std::strlen(body.c_str()));
    in.SkipByteOrderMark();
    if (!in.Take('{')) return;  // another top-level value has no "code"
    bool haveCode = false, haveData = false, codeIs200 = false;
    in.SkipSpace();
    if (in.Peek() != '}') {
        do {
            in.SkipSpace();
            if (in.Peek() != '"') return;
            JsonPtr key = in.Value(1);
            if (!cJSON_IsString(key.get()) || !in.Take(':')) return;
            const char* name = key->valuestring;
            const bool isData = !haveData && jsonfields::KeyEquals(name, "data");
            const bool isCode = !haveCode && jsonfields::KeyEquals(name, "code");
            in.SkipSpace();
            if (isData && in.Peek() == '[') {
                haveData = true;
                if (!ReadArray(in, 1, &onElement)) return;
                continue;
            }
            JsonPtr value = in.Value(1);
            if (!value) return;
            haveData = haveData || isData;
            if (isCode) {
                haveCode = true;
                codeIs200 = cJSON_IsNumber(value.get()) && jsonfields::IntegerPart(value->valuedouble) == 200;
            }
        } while (in.Take(','));
    }
    if (!in.Take('}')) return;
    m_bUsable = haveData && codeIs200;
}

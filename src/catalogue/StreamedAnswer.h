#pragma once
// A catalogue answer read member by member, for an answer too large to hold as
// one parsed tree (the whole catalogue): cJSON parses each top-level member,
// and each element of the first "data" array on its own; the element is
// handed to `onElement` and freed at once, so the parse reuses a few blocks of
// memory instead of touching tens of megabytes.
//
// It accepts exactly the bodies cJSON_Parse accepts (read up to the first NUL;
// a leading UTF-8 byte order mark and white space skipped; text after the
// top-level value ignored; the library's nesting limit), and finds "code" and
// "data" as its case-insensitive member lookup does (the first match). The
// answer is usable when it is an object whose "code" is a number with the
// integer part 200 and which has a "data" member.
//
// Elements are handed over as they are parsed, before the whole body has been
// checked: a caller keeps what it read only when the answer turns out usable.
#include <functional>
#include <string>

struct cJSON;

class StreamedAnswer {
public:
    using OnElement = std::function<void(const cJSON* element)>;

    StreamedAnswer(const std::string& body, const OnElement& onElement);

    explicit operator bool() const { return m_bUsable; }

private:
    bool m_bUsable = false;
};

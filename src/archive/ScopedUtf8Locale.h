#pragma once
// libarchive converts entry names with the calling thread's locale; while this
// lives the thread's character type is UTF-8 whatever the process's locale
// is, so names come out as UTF-8. Other threads are not touched.
#include <locale.h>

class ScopedUtf8Locale {
public:
    ScopedUtf8Locale();
    ~ScopedUtf8Locale();
    ScopedUtf8Locale(const ScopedUtf8Locale&) = delete;
    ScopedUtf8Locale& operator=(const ScopedUtf8Locale&) = delete;

private:
    locale_t m_previous = nullptr;
};

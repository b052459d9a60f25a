#include "archive/ScopedUtf8Locale.h"

namespace {

locale_t Utf8Locale() {
    // Made once and kept: a locale object is shared safely between threads.
    static const locale_t utf8 =
        ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return utf8;
}

}  // namespace

ScopedUtf8Locale::ScopedUtf8Locale() {
    if (locale_t utf8 = Utf8Locale()) m_previous = ::uselocale(utf8);
}

ScopedUtf8Locale::~ScopedUtf8Locale() {
    if (m_previous) ::uselocale(m_previous);
}

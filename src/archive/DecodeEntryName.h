#pragma once
// An entry name's bytes as text.
#include <string>
#include <string_view>

// `utf8`: the archive says the name is UTF-8. Otherwise the name is read in the
// ANSI code page; names from Chinese Windows archivers carry GBK bytes, and
// when a UTF-8 code page cannot read them, GB18030 can.
std::u16string DecodeEntryName(std::string_view bytes, bool utf8);

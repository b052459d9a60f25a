#pragma once
// Parsers for attribute values of layouts and values. Each returns false and
// leaves the output unchanged when the text does not fit.
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/Geometry.h"

namespace soui {

// "0" and "false" (any case) are false; any other text, including empty, true.
bool ParseBool(std::string_view text);
bool ParseInt(std::string_view text, int& out);          // decimal or 0x hex
bool ParseIntList(std::string_view text, std::vector<int>& out);  // "1,2,3"
// "a" -> a,a,a,a; "a,b" -> a,b,a,b; "a,b,c,d" as given (left, top, right, bottom).
bool ParseRect4(std::string_view text, CRect& out);
bool ParseSize2(std::string_view text, CSize& out);      // "w,h"
std::string_view Trim(std::string_view text);
std::vector<std::string> SplitTrim(std::string_view text, char sep);
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToLower(std::string_view text);

}  // namespace soui

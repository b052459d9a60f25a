#pragma once
// The named-id table the program registers with the toolkit: every control
// name of its layouts with a numeric id. The tag tabs and the page bar form
// contiguous ranges, so that state changes can be told apart by id.
#include <cstddef>

#include "toolkit/core/SNamedID.h"

namespace kzui {

inline constexpr int kIdTagFirst = 65548;   // "tag_pagea"
inline constexpr int kIdTagLast = 65563;    // "tag_pagep"
inline constexpr int kIdPageFirst = 65580;  // "btn_page1"
inline constexpr int kIdPageLast = 65588;   // "btn_page7"

const soui::NamedIdEntry* NamedIdTable();
size_t NamedIdCount();

}  // namespace kzui

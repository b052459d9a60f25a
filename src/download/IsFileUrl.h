#pragma once
// The engine's address test: the last path segment must name a file with an
// extension, and that extension must not be "com", "net" or "cn" (exact case),
// so that a bare host name is not taken for a file.
#include <string_view>

bool IsFileUrl(std::string_view url);

#pragma once
// UTF-16 paths of the program to the file system's own (UTF-8) form.
#include <filesystem>
#include <string>

// Never throws: the conversion goes through the text layer, not the locale.
std::filesystem::path NativePath(std::u16string_view path);
// The reverse, for paths the program stores as UTF-16 text.
std::u16string WidePath(const std::filesystem::path& path);

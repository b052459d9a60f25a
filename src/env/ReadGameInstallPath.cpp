#include "env/ReadGameInstallPath.h"

#include <array>

#include "platform/Registry.h"

using namespace platform;

std::u16string ReadGameInstallPath() {
    RegKeyGuard key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Tencent\\DNF", 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                      key.receive()) != ERROR_SUCCESS)
        return {};
    // 232 bytes are declared; the extra zero ends a value that fills them
    // without its own terminator.
    constexpr DWORD kDeclaredBytes = 232;
    std::array<char16_t, kDeclaredBytes / sizeof(char16_t) + 1> buffer{};
    DWORD size = kDeclaredBytes;
    if (RegQueryValueExW(key.get(), u"InstallPath", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                         &size) != ERROR_SUCCESS)
        return {};
    return std::u16string(buffer.data());
}

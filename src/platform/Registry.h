#pragma once
// The registry, with the Win32 calls the program uses and their result codes.
//
// Hives: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT (the user's
// "Software\Classes" over the machine's). Reads see two layers: first the
// program's own store (the file of the setting "registry_file", else
// <config>/kzdnfbox/registry.reg), which takes every write, then, read-only, the
// Wine prefix's user.reg (HKCU) and system.reg (HKLM). Both are files in Wine's
// registry format. HKLM "Software\..." opened with KEY_WOW64_32KEY reads the
// 32-bit view ("Software\Wow6432Node\...") of a 64-bit registry; without a view
// flag a handle sees the 64-bit view, and a key opened below a handle keeps its view.
//
// Result codes follow Windows: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for a missing
// key or value, ERROR_MORE_DATA when the value is larger than the caller's
// buffer (size then holds the size needed and the buffer is left as it was),
// ERROR_INVALID_HANDLE for a handle that is not open, ERROR_ACCESS_DENIED for a
// write through a handle opened without write access or a store that cannot be
// written. Every call is safe from several threads.
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

using DWORD = uint32_t;
using BYTE = uint8_t;
using LSTATUS = long;
using REGSAM = uint32_t;
struct RegKeyHandle;
using HKEY = RegKeyHandle*;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));

constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
constexpr LSTATUS ERROR_MORE_DATA = 234;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Opens an existing key below `key` (an empty or null `subKey` opens `key` again).
// On failure `*result` is null.
LSTATUS RegOpenKeyExW(HKEY key, const char16_t* subKey, DWORD options, REGSAM access, HKEY* result);
// Opens with full access; creates nothing.
LSTATUS RegOpenKeyW(HKEY key, const char16_t* subKey, HKEY* result);
// Opens the key, creating it and any missing parent in the program's own store.
LSTATUS RegCreateKeyW(HKEY key, const char16_t* subKey, HKEY* result);
LSTATUS RegCloseKey(HKEY key);

// A null or empty `name` is the key's default value. `type`, `data` and `size`
// may each be null; with `data` null only type and size are reported. A
// missing value leaves `*type` and `*size` as they were.
LSTATUS RegQueryValueExW(HKEY key, const char16_t* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// As above, with the name and text values (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ)
// in the ANSI code page; sizes count ANSI bytes.
LSTATUS RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);

// Writes a value of `key` into the program's own store.
LSTATUS RegSetValueExW(HKEY key, const char16_t* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// Writes a value of `subKey` below `key` (created when missing; null: `key`
// itself); text values are given in the ANSI code page, including their NUL.
LSTATUS RegSetKeyValueA(HKEY key, const char* subKey, const char* name, DWORD type, const void* data, DWORD size);

// Closes its key when it goes out of scope.
class RegKeyGuard {
public:
    RegKeyGuard() = default;
    ~RegKeyGuard() {
        if (m_key) RegCloseKey(m_key);
    }
    RegKeyGuard(const RegKeyGuard&) = delete;
    RegKeyGuard& operator=(const RegKeyGuard&) = delete;
    HKEY* receive() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// The file of the program's own store.
std::filesystem::path RegistryStoreFile();

}  // namespace platform

/*
 * Answers registry calls by layering parsed text files. A call first turns its HKEY into a private
 * copy of the handle record, then checks access, and then maps hive, path and view to places in
 * the files. Reads walk those places in order and stop at the first hit. Writes go through
 * ChangeStore, which copies the cached content, edits the copy, saves it and then publishes it to
 * the cache. Handles hold no file content, so an open key sees later writes. One lock guards the
 * handle set and another the store, and they are never held together.
 */
#include "platform/Registry.h"

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "platform/ProgramDir.h"
#include "platform/RegFileCache.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "platform/WinePrefix.h"

namespace platform {

// ClassesRoot has no root of its own in the files; it is mapped onto "Software\Classes" under the
// other two.
enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

// What an opened HKEY points to. The three predefined HKEYs are fixed numbers, not addresses, so
// they must go through Resolve and never be dereferenced.
struct RegKeyHandle {
    Hive hive;
    std::u16string path;  // normalized, relative to the hive
    // Matters only for LocalMachine paths, through MachineView.
    bool view32;
    REGSAM access;
};

namespace {

// Guards g_handles and also the lifetime of the records in it: a record may be read only while
// this is held and the set still contains it.
std::mutex g_handleLock;
std::set<HKEY> g_handles;
// Held from load to cache update. Without it two writers could start from the same content and the
// later one would drop the other's change.
std::mutex g_storeLock;  // one write to the store at a time

bool Resolve(HKEY key, RegKeyHandle& out) {
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
        Hive hive = key == HKEY_CLASSES_ROOT    ? Hive::ClassesRoot
                    : key == HKEY_CURRENT_USER ? Hive::CurrentUser
                                               : Hive::LocalMachine;
        out = RegKeyHandle{hive, u"", false, KEY_ALL_ACCESS};
        return true;
    }
    std::lock_guard<std::mutex> guard(g_handleLock);
    // Membership is tested on the pointer value alone, so a closed or made-up handle is refused
    // without being read.
    if (!key || !g_handles.count(key)) return false;
    // Copied under the lock, because RegCloseKey may delete the record as soon as it has been
    // taken out of the set.
    out = *key;
    return true;
}

// The record lives until RegCloseKey erases and deletes it.
HKEY NewHandle(const RegKeyHandle& value) {
    HKEY handle = new RegKeyHandle(value);
    std::lock_guard<std::mutex> guard(g_handleLock);
    g_handles.insert(handle);
    return handle;
}

std::u16string Join(std::u16string_view base, std::u16string_view sub) {
    // Normalizing makes empty parts harmless: an empty base with "A\" gives "A", not "\A\".
    return RegistryTree::Normalize(std::u16string(base) + u"\\" + std::u16string(sub));
}

// The parts are never empty, since the path is normalized first: "\A\\B" gives "A" and "B", and an
// empty path gives no parts.
std::vector<std::u16string> Components(std::u16string_view path) {
    std::vector<std::u16string> parts;
    std::u16string normal = RegistryTree::Normalize(path);
    size_t start = 0;
    while (start < normal.size()) {
        size_t end = normal.find(u'\\', start);
        if (end == std::u16string::npos) end = normal.size();
        parts.push_back(normal.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// HKLM "Software\X" in the 32-bit view of a 64-bit registry is "Software\Wow6432Node\X";
// the classes and the redirected node itself are shared.
std::u16string MachineView(std::u16string_view path, bool view32, bool is64Bit) {
    std::vector<std::u16string> parts = Components(path);
    if (!view32 || !is64Bit || parts.empty() || RegistryTree::Fold(parts[0]) != u"software") return std::u16string(path);
    // "Software" alone skips this test and becomes "Software\Wow6432Node", so opening it in the
    // 32-bit view and then a subkey agrees with opening the full path at once.
    if (parts.size() > 1) {
        std::u16string second = RegistryTree::Fold(parts[1]);
        if (second == u"classes" || second == u"wow6432node") return std::u16string(path);
    }
    parts.insert(parts.begin() + 1, u"Wow6432Node");
    std::u16string joined;
    for (const auto& part : parts) joined = joined.empty() ? part : joined + u"\\" + part;
    return joined;
}

// The shared pointer keeps this snapshot alive and unchanged while it is read, even if a write
// puts newer content in the cache.
struct Layer {
    std::shared_ptr<const RegFileContent> content;
    std::u16string path;
};

// The store holds several hives in one file, so its paths start with a hive name. The prefix has
// one file per hive and its paths do not.
constexpr std::u16string_view kUserRoot = u"HKEY_CURRENT_USER";
constexpr std::u16string_view kMachineRoot = u"HKEY_LOCAL_MACHINE";

// Where the key lives in the program's own store (always a 64-bit registry).
std::u16string StorePath(const RegKeyHandle& key) {
    switch (key.hive) {
        case Hive::CurrentUser: return Join(kUserRoot, key.path);
        case Hive::LocalMachine: return Join(kMachineRoot, MachineView(key.path, key.view32, true));
        case Hive::ClassesRoot: break;
    }
    // Writes through HKEY_CLASSES_ROOT land in the user's classes, which is also the first place
    // Layers looks, so a written value is the one read back.
    return Join(Join(kUserRoot, u"Software\\Classes"), key.path);
}

// The places a key is read from, the first one winning.
std::vector<Layer> Layers(const RegKeyHandle& key) {
    auto own = RegFileCache::Load(RegistryStoreFile());
    std::filesystem::path prefix = WinePrefix();
    auto user = RegFileCache::Load(prefix / "user.reg");
    auto machine = RegFileCache::Load(prefix / "system.reg");
    switch (key.hive) {
        case Hive::CurrentUser: return {{own, StorePath(key)}, {user, key.path}};
        case Hive::LocalMachine:
            // The two paths can differ: with a 32-bit prefix, "Software\X" in the 32-bit view is
            // under Wow6432Node in the store but plain "Software\X" in system.reg.
            return {{own, StorePath(key)}, {machine, MachineView(key.path, key.view32, machine->is64Bit)}};
        case Hive::ClassesRoot: break;
    }
    std::u16string classes = Join(u"Software\\Classes", key.path);
    // User before machine outranks store before prefix: a class in the prefix's user.reg hides the
    // same value in the store's machine part.
    return {{own, Join(kUserRoot, classes)},
            {user, classes},
            {own, Join(kMachineRoot, classes)},
            {machine, classes}};
}

bool KeyExists(const RegKeyHandle& key) {
    for (const auto& layer : Layers(key))
        if (layer.content->tree.HasKey(layer.path)) return true;
    return false;
}

// Layers are merged value by value: a key present in the store does not hide other values the
// prefix has under it. The result is a copy, so it outlives the layers.
std::optional<RegValue> FindValue(const RegKeyHandle& key, std::u16string_view name) {
    for (const auto& layer : Layers(key))
        if (const RegValue* value = layer.content->tree.FindValue(layer.path, name)) return *value;
    return std::nullopt;
}

// Applies `change` to the store and writes it back atomically.
LSTATUS ChangeStore(const std::function<void(RegistryTree&)>& change) {
    std::lock_guard<std::mutex> guard(g_storeLock);
    std::filesystem::path file = RegistryStoreFile();
    auto current = RegFileCache::Load(file);
    std::error_code ec;
    if (current->damaged && std::filesystem::exists(file, ec)) {
        // Lines we could not read are dropped from the rewritten store; keep them.
        std::filesystem::path copy = file;
        copy += ".damaged";
        // An older copy is overwritten. If copying fails the change is refused, as rewriting would
        // lose the unread lines for good.
        if (!std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec)) {
            OutputDebugStringA("registry store " + file.string() + " could not be read and cannot be copied aside (" +
                               ec.message() + "); it is left as it is");
            return ERROR_ACCESS_DENIED;
        }
        OutputDebugStringA("registry store " + file.string() + " had unreadable lines; kept a copy in " +
                           copy.string());
    }
    // The cached content is shared with readers, so the change is made on a copy.
    auto updated = std::make_shared<RegFileContent>(*current);
    // The rewritten file holds only what was parsed. Left set, the flag would make the next write
    // replace the ".damaged" copy with the rewritten file.
    updated->damaged = false;
    updated->is64Bit = true;
    change(updated->tree);
    // The cache is updated only after the file is written, so a failed write leaves readers with
    // the old content.
    if (!WriteFileAtomically(file, RegFileFormat::Format(updated->tree, true))) return ERROR_ACCESS_DENIED;
    RegFileCache::Remember(file, updated);
    return ERROR_SUCCESS;
}

// Reads little-endian pairs: bytes 2D 4E become U+4E2D. An odd last byte is dropped, so 5 bytes
// give 2 units.
std::u16string Utf16Text(const std::string& bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return text;
}

// The reverse of Utf16Text. It adds no NUL; one is stored only if the text has it.
std::string Utf16Bytes(std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// The types whose bytes the ANSI calls convert; data of other types passes through unchanged.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

LSTATUS Deliver(const RegValue& value, const std::string& bytes, DWORD* type, BYTE* data, DWORD* size) {
    if (data && !size) return ERROR_INVALID_PARAMETER;
    // Set before the size check, so the type is reported with ERROR_MORE_DATA too.
    if (type) *type = value.type;
    DWORD needed = static_cast<DWORD>(bytes.size());
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data && needed) std::memcpy(data, bytes.data(), needed);
    if (size) *size = needed;
    return ERROR_SUCCESS;
}

std::u16string NameOf(const char16_t* name) { return name ? std::u16string(name) : std::u16string(); }
std::u16string NameOf(const char* name) { return name ? AnsiToWide(name) : std::u16string(); }

// Shared by both query calls. `bytesOf` gives the value in the caller's encoding before Deliver
// compares sizes, so the size reported is that of the converted bytes.
LSTATUS QueryValue(HKEY key, const std::u16string& name, DWORD* reserved,
                   const std::function<std::string(const RegValue&)>& bytesOf, DWORD* type, BYTE* data, DWORD* size) {
    RegKeyHandle handle;
    if (!Resolve(key, handle)) return ERROR_INVALID_HANDLE;
    if (reserved) return ERROR_INVALID_PARAMETER;
    if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    std::optional<RegValue> value = FindValue(handle, name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    return Deliver(*value, bytesOf(*value), type, data, size);
}

// The key may exist only in the prefix; the tree then adds it to the store along with the value.
LSTATUS SetValue(const RegKeyHandle& key, const RegValue& value) {
    if (!(key.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    std::u16string path = StorePath(key);
    return ChangeStore([&](RegistryTree& tree) { tree.SetValue(path, value); });
}

}  // namespace

std::filesystem::path RegistryStoreFile() {
    const std::string& setting = Settings::Get().registry_file;
    if (!setting.empty()) return setting;
    return ConfigHome() / "kzdnfbox" / "registry.reg";
}

LSTATUS RegOpenKeyExW(HKEY key, const char16_t* subKey, DWORD /*options*/, REGSAM access, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    RegKeyHandle parent;
    if (!Resolve(key, parent)) return ERROR_INVALID_HANDLE;
    // The 32-bit flag wins when both are given.
    bool view32 = (access & KEY_WOW64_32KEY) ? true : (access & KEY_WOW64_64KEY) ? false : parent.view32;
    // The view is now in `view32`, so its bits are taken out of the access mask: 0x20219 (KEY_READ
    // with KEY_WOW64_32KEY) is kept as 0x20019.
    RegKeyHandle child{parent.hive, Join(parent.path, NameOf(subKey)), view32,
                       access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY)};
    if (!KeyExists(child)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(child);
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyW(HKEY key, const char16_t* subKey, HKEY* result) {
    // KEY_ALL_ACCESS contains neither view flag, so the parent's view is kept.
    return RegOpenKeyExW(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LSTATUS RegCreateKeyW(HKEY key, const char16_t* subKey, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    RegKeyHandle parent;
    if (!Resolve(key, parent)) return ERROR_INVALID_HANDLE;
    RegKeyHandle child{parent.hive, Join(parent.path, NameOf(subKey)), parent.view32, KEY_ALL_ACCESS};
    // A key found in any layer, the prefix included, is opened without touching the store and
    // without needing KEY_CREATE_SUB_KEY.
    if (!KeyExists(child)) {
        if (!(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        std::u16string path = StorePath(child);
        // One AddKey is enough for missing parents, as HasKey counts a key with a written
        // descendant as existing.
        LSTATUS status = ChangeStore([&](RegistryTree& tree) { tree.AddKey(path); });
        if (status != ERROR_SUCCESS) return status;
    }
    *result = NewHandle(child);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    {
        std::lock_guard<std::mutex> guard(g_handleLock);
        // Erasing decides the owner: of two threads closing the same handle, one deletes it and
        // the other gets ERROR_INVALID_HANDLE.
        if (!key || !g_handles.erase(key)) return ERROR_INVALID_HANDLE;
    }
    delete key;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, const char16_t* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
    return QueryValue(key, NameOf(name), reserved, [](const RegValue& v) { return v.data; }, type, data, size);
}

LSTATUS RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
    auto ansiBytes = [](const RegValue& v) {
        // Text is stored as UTF-16LE, so "abc" with its NUL takes 8 bytes in the store but 4 in a
        // code page with one byte per ASCII character.
        return IsText(v.type) ? EncodeText(Utf16Text(v.data), AnsiCodePage()) : v.data;
    };
    return QueryValue(key, NameOf(name), reserved, ansiBytes, type, data, size);
}

LSTATUS RegSetValueExW(HKEY key, const char16_t* name, DWORD /*reserved*/, DWORD type, const BYTE* data,
                       DWORD size) {
    RegKeyHandle handle;
    if (!Resolve(key, handle)) return ERROR_INVALID_HANDLE;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    // Null data with size 0 stores an empty value. Bytes are kept as given, with no NUL added and
    // no check against the type.
    RegValue value{NameOf(name), type, std::string(reinterpret_cast<const char*>(data), data ? size : 0)};
    return SetValue(handle, value);
}

LSTATUS RegSetKeyValueA(HKEY key, const char* subKey, const char* name, DWORD type, const void* data, DWORD size) {
    RegKeyHandle handle;
    if (!Resolve(key, handle)) return ERROR_INVALID_HANDLE;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::string bytes(static_cast<const char*>(data), data ? size : 0);
    RegValue value{NameOf(name), type, IsText(type) ? Utf16Bytes(DecodeText(bytes, AnsiCodePage())) : bytes};
    // Checked before the subkey is created, so a refused write leaves no new key behind. The child
    // handle has full access and would not catch this.
    if (!(handle.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (subKey && *subKey) {
        HKEY child = nullptr;
        LSTATUS status = RegCreateKeyW(key, AnsiToWide(subKey).c_str(), &child);
        if (status != ERROR_SUCCESS) return status;
        RegKeyHandle childHandle;
        // SetValue works on this copy, so the temporary handle can be closed before the write.
        Resolve(child, childHandle);
        RegCloseKey(child);
        return SetValue(childHandle, value);
    }
    return SetValue(handle, value);
}

}  // namespace platform

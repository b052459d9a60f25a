/*
 * Reads the values that tell machines apart from the registry and the network adapters. The
 * functions share no state, and a source that cannot be read shows only in the returned value.
 * LoadOrCreateUniqueGuid is the one that writes: it stores the id made by MakeMachineGuid, so that
 * later calls find it again.
 */
#include "report/MachineIdentity.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/Guid.h"
#include "platform/NetworkAdapters.h"
#include "platform/Registry.h"

using namespace platform;

namespace {

// The C runtime's rand() of the original platform: 15-bit numbers from a
// time-seeded linear congruential generator. Kept local so that no other user
// of rand() shares its state.
int FirstRandom(unsigned seed) {
    // Unsigned arithmetic wraps, as the generator needs. Seed 1 gives 2745024, and its bits from
    // 16 upwards give 41.
    unsigned next = seed * 214013u + 2531011u;
    return static_cast<int>((next >> 16) & 0x7FFF);
}

}  // namespace

bool IsCafeClientInstalled() {
    RegKeyGuard key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"seatpanel\\shell\\open\\command", 0, KEY_QUERY_VALUE, key.receive()) !=
        ERROR_SUCCESS)
        return false;
    DWORD type = REG_SZ;
    DWORD size = 0;
    // Asks for type and size only, without a buffer. A missing value leaves the size at 0, which
    // counts as not installed.
    RegQueryValueExW(key.get(), nullptr, nullptr, &type, nullptr, &size);
    return type == REG_SZ && size != 0;
}

std::string ReadCafeBarId() {
    int32_t barId = 0;
    {
        RegKeyGuard key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\netbay7", 0, KEY_READ | KEY_WOW64_32KEY, key.receive()) !=
            ERROR_SUCCESS)
            return "0";
        DWORD type = REG_DWORD;
        DWORD size = sizeof barId;
        RegQueryValueExW(key.get(), u"BarId", nullptr, &type, reinterpret_cast<BYTE*>(&barId), &size);
    }
    // The longest number, -2147483648, takes 11 characters and the closing NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%d", barId);
    return text;
}

bool ReadMacAddress(std::string& text) {
    std::vector<AdapterInfo> adapters;
    if (!GetAdaptersInfo(adapters)) return false;
    for (const AdapterInfo& adapter : adapters) {
        // The length test keeps a[0] to a[5] in range; an adapter that fails either test is passed
        // over for the next one.
        if (adapter.type != MIB_IF_TYPE_ETHERNET || adapter.address.size() != 6) continue;
        const auto& a = adapter.address;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
        text = buffer;
        return true;
    }
    return false;
}

std::string MakeMachineGuid() {
    GUID guid;
    char buffer[64];
    if (CoCreateGuid(&guid) == S_OK) {
        std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X",
                      static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                      guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    } else {
        // Time has a resolution of one second here, so two calls within the same second give the
        // same number.
        int r = FirstRandom(static_cast<unsigned>(std::time(nullptr)));
        // The random number is at most 32767, so the modulo leaves it as it is: 41 gives 100041.
        std::snprintf(buffer, sizeof buffer, "%d", r % 899999 + 100000);
    }
    return buffer;
}

std::string LoadOrCreateUniqueGuid() {
    RegKeyGuard key;
    if (RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Tamsel_MP", key.receive()) == ERROR_SUCCESS) {
        char buffer[128] = {};
        DWORD type = REG_SZ;
        DWORD size = sizeof buffer;
        RegQueryValueExA(key.get(), "unique_guid", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        // Stored text need not end in a NUL, so the scan stops at the end of the buffer as well.
        size_t length = 0;
        while (length < sizeof buffer && buffer[length]) ++length;
        return std::string(buffer, length);
    }
    std::string id = MakeMachineGuid();
    RegKeyGuard created;
    if (RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Tamsel_MP", created.receive()) == ERROR_SUCCESS)
        RegSetKeyValueA(created.get(), nullptr, "unique_guid", REG_SZ, id.c_str(), static_cast<DWORD>(id.size() + 1));
    // The id is returned even when it could not be stored; the next call then makes a different
    // one.
    return id;
}

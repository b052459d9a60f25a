/*
 * Fills a GUID from getrandom and stamps the version and variant bits on it. The output is written
 * only after all 16 bytes have arrived, so a failed call leaves it untouched.
 */
#include "platform/Guid.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

// A counter rather than a flag, so that overlapping injections keep the failure on until the last
// one ends.
std::atomic<int> g_failures{0};

bool RandomBytes(uint8_t* out, size_t size) {
    while (size > 0) {
        ssize_t n = ::getrandom(out, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // getrandom may deliver fewer bytes than asked; the loop fetches the rest.
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

HRESULT CoCreateGuid(GUID* guid) {
    if (!guid) return E_FAIL;
    if (g_failures.load() > 0) return E_FAIL;
    uint8_t bytes[16];
    if (!RandomBytes(bytes, sizeof bytes)) return E_FAIL;
    // Only the high bits change: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    guid->Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    guid->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    guid->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
    return S_OK;
}

GuidFailureInjection::GuidFailureInjection() { ++g_failures; }
GuidFailureInjection::~GuidFailureInjection() { --g_failures; }

}  // namespace platform

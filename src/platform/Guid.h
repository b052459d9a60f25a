#pragma once
// GUID creation: 16 bytes from the system's random source, shaped as an
// RFC 4122 version 4 GUID.
#include <cstdint>

namespace platform {

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
};

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// S_OK and a new GUID, or E_FAIL when no random bytes could be had.
HRESULT CoCreateGuid(GUID* guid);

// While alive, CoCreateGuid fails (tests reach the fallback path with it).
class GuidFailureInjection {
public:
    GuidFailureInjection();
    ~GuidFailureInjection();
    GuidFailureInjection(const GuidFailureInjection&) = delete;
    GuidFailureInjection& operator=(const GuidFailureInjection&) = delete;
};

}  // namespace platform

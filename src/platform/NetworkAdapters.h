#pragma once
// The system's network adapters, read from sysfs (/sys/class/net) in interface
// index order, typed as Windows' adapter list types them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

constexpr unsigned MIB_IF_TYPE_OTHER = 1;
constexpr unsigned MIB_IF_TYPE_ETHERNET = 6;
constexpr unsigned MIB_IF_TYPE_LOOPBACK = 24;
constexpr unsigned IF_TYPE_IEEE80211 = 71;

struct AdapterInfo {
    std::string name;              // interface name, e.g. "eth0"
    int index = 0;                 // interface index
    unsigned type = MIB_IF_TYPE_OTHER;
    std::vector<uint8_t> address;  // hardware address; its size is the address length
};

// Fills `adapters` in index order. False when the adapter list cannot be read.
// Ethernet: a link of ARPHRD_ETHER that is neither wireless nor loopback.
bool GetAdaptersInfo(std::vector<AdapterInfo>& adapters);

// Where the adapter list is read from (a folder laid out as /sys/class/net);
// an empty path restores the system's. Tests point it at a fixture.
void SetNetworkAdapterRoot(const std::filesystem::path& root);

}  // namespace platform

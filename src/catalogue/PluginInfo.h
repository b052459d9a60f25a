#pragma once
// The downloadable package of a selected patch.
#include <cstdint>
#include <string>

struct cJSON;

struct PluginInfo {
    int32_t toolInfoId = 0;
    std::string downloadUrl;
    std::string version;
    std::string forceUpdate;
    std::string name;  // package folder, archive name and report name
    std::string toolType;
    std::string gameVersion;

    static PluginInfo FromJson(const cJSON* object);
};

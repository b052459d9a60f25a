/*
 * Fills a package record from one JSON object; a member that is missing or of another type keeps
 * its initial 0 or empty string, and the caller gets no sign of it.
 */
#include "catalogue/PluginInfo.h"

#include "catalogue/JsonFields.h"

PluginInfo PluginInfo::FromJson(const cJSON* object) {
    PluginInfo plugin;
    jsonfields::ReadInt(object, "toolInfoId", plugin.toolInfoId);
    jsonfields::ReadString(object, "downloadUrl", plugin.downloadUrl);
    jsonfields::ReadString(object, "version", plugin.version);
    jsonfields::ReadString(object, "forceUpdate", plugin.forceUpdate);
    jsonfields::ReadString(object, "name", plugin.name);
    jsonfields::ReadString(object, "toolType", plugin.toolType);
    jsonfields::ReadString(object, "gameVersion", plugin.gameVersion);
    return plugin;
}

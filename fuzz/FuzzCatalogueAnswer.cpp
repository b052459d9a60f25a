// The catalogue service's answers as the engine reads them: the envelope, then
// every record kind the five paths carry (games, tags, tools with their conflict
// lists, packages) and the page count.
#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/JsonFields.h"
#include "catalogue/PluginInfo.h"
#include "catalogue/TagInfo.h"
#include "catalogue/ToolInfo.h"
#include "download/CatalogueAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CatalogueAnswer answer(std::string(reinterpret_cast<const char*>(data), size));
    if (!answer) return 0;
    CatalogueAnswer::ForEach(answer.data(), [](const cJSON* item) {
        ToolInfo tool = ToolInfo::FromJson(item);
        ToolInfo::ParseConflictList(tool.toolName);
        TagInfo::FromJson(item);
        TagInfo::TypeFromJson(item);
        int32_t gameId = 0;
        std::string alias;
        jsonfields::ReadInt(item, "gameId", gameId);
        jsonfields::ReadString(item, "gameAlias", alias);
    });
    CatalogueAnswer::ForEach(cJSON_GetObjectItem(answer.data(), "pluginInfos"),
                             [](const cJSON* item) { PluginInfo::FromJson(item); });
    const cJSON* pageInfo = cJSON_GetObjectItem(answer.root(), "pageInfo");
    const cJSON* pages = pageInfo ? cJSON_GetObjectItem(pageInfo, "pages") : nullptr;
    if (cJSON_IsNumber(pages)) jsonfields::IntegerPart(pages->valuedouble);
    return 0;
}

// The catalogue service's answers as the engine reads them: the envelope, then
// every record kind the five paths carry (games, tags, tools with their conflict
// lists, packages) and the page count. The whole catalogue is read member by
// member; that reader must take exactly the bodies and elements the whole-tree
// reader takes.
#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/JsonFields.h"
#include "catalogue/PluginInfo.h"
#include "catalogue/TagInfo.h"
#include "catalogue/ToolInfo.h"
#include "catalogue/StreamedAnswer.h"
#include "download/CatalogueAnswer.h"

namespace {

std::string Compact(const cJSON* item) {
    char* text = cJSON_PrintUnformatted(item);
    std::string printed = text ? text : "";
    cJSON_free(text);
    return printed;
}

void CheckStreamedAgainstWhole(const std::string& body) {
    CatalogueAnswer whole(body, CatalogueAnswer::Strings::kAsSent);
    std::vector<std::string> wholeElements, streamedElements;
    if (whole) CatalogueAnswer::ForEach(whole.data(), [&](const cJSON* item) { wholeElements.push_back(Compact(item)); });
    StreamedAnswer streamed(body, [&](const cJSON* item) { streamedElements.push_back(Compact(item)); });
    if (static_cast<bool>(streamed) != static_cast<bool>(whole)) std::abort();
    if (whole && streamedElements != wholeElements) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    CheckStreamedAgainstWhole(body);
    CatalogueAnswer answer(body);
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

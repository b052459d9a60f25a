#include "catalogue/GamePathQuery.h"

#include <cjson/cJSON.h>

#include <memory>

#include "catalogue/CHttpClient.h"
#include "catalogue/JsonFields.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"

namespace {

struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};

// The wrapper is the callback name, "(", the object and ")": the object runs
// from the first "{" to the character before the last one.
std::string UnwrapJsonp(const std::string& answer) {
    size_t open = answer.find('{');
    if (open == std::string::npos) return {};
    return answer.substr(open, answer.size() - 1 - open);
}

}  // namespace

std::string GamePathQueryUrl(const std::string& gameId) {
    return platform::Settings::Get().gamepath_url + "/queryGamePath.htm?callback=JsonpCallBack&GameId=" +
           (gameId.empty() ? std::string(kDefaultGamePathGameId) : gameId);
}

std::u16string GameFolderFromAnswer(const std::string& answer) {
    const std::string json = UnwrapJsonp(answer);
    if (json.empty()) return {};
    // Text after the object (a ")" or ";") is ignored. The value is read from
    // the UTF-8 answer itself, so a folder name outside the ANSI code page
    // keeps its characters.
    std::unique_ptr<cJSON, JsonDeleter> root(jsonfields::Parse(json.data(), json.size()));
    if (!root) return {};
    const cJSON* gamePath = cJSON_GetObjectItem(root.get(), "GamePath");
    if (!cJSON_IsString(gamePath) || !gamePath->valuestring) return {};
    const std::u16string launcher = platform::Utf8ToWide(gamePath->valuestring);
    size_t slash = launcher.rfind(u'\\');
    return slash == std::u16string::npos ? launcher : launcher.substr(0, slash);
}

std::u16string QueryGamePath(CHttpClient& client, const std::string& gameId) {
    std::string answer;
    if (client.Get(GamePathQueryUrl(gameId), answer) != 0) return {};
    return GameFolderFromAnswer(answer);
}

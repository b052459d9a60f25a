/*
 * Builds a script call around a small JSON object holding the path found for a game id. The
 * callback name is checked before the lookup, because it is copied into the answer unquoted, while
 * cJSON escapes the id and the path.
 */
#include "service/GamePathAnswer.h"

#include "service/Json.h"

namespace service {

namespace {

// The callback name goes into a script, so only plain identifiers are echoed.
bool IsPlainCallback(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
        bool digit = c >= '0' && c <= '9';
        // Digits and dots may not come first: "a.b1" passes, "1a" and ".a" do not.
        if (!(letter || (i > 0 && (digit || c == '.')))) return false;
    }
    return true;
}

}  // namespace

Answer GamePathAnswer(const CatalogueModel& model, const std::string* callback, const std::string& gameId) {
    if (!callback || !IsPlainCallback(*callback)) return ErrorAnswer(400, "bad callback");
    auto found = model.gamePaths.find(gameId);
    JsonPtr object(cJSON_CreateObject());
    // For callback "cb" and unknown id "7" the answer is cb({"GamePath":"","GameId":"7"}), still
    // with status 200.
    cJSON_AddStringToObject(object.get(), "GamePath", found == model.gamePaths.end() ? "" : found->second.c_str());
    cJSON_AddStringToObject(object.get(), "GameId", gameId.c_str());
    return {200, *callback + "(" + PrintJson(object.get()) + ")"};
}

}  // namespace service

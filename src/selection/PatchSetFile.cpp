/*
 * Writes a patch set as a short JSON text and reads one back. The reader goes from the cheap and
 * general checks to the particular ones: size, syntax, marker, format, then each patch, and last
 * the rules of PatchSetProblem on the whole set. Each failure goes through Fail, so the caller
 * gets either a complete set or an empty one with a reason. The writer checks nothing, so the set
 * passed to it must already satisfy PatchSetProblem.
 */
#include "selection/PatchSetFile.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <memory>

#include "catalogue/JsonFields.h"

namespace {

// Writer and reader share these two texts. With either changed, files written before would be
// refused as NotASet.
constexpr char kMarkerKey[] = "kzdnfbox";
constexpr char kMarker[] = "patch-set";

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Names and versions hold no control characters (PatchSetProblem), so only
// the quote and the backslash need escaping.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // Going byte by byte is enough: in UTF-8 no byte of a multi-byte character equals a quote or a
    // backslash. The text a"b becomes "a\"b".
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool Fail(PatchSet& set, SetReadError& error, SetReadFailure failure, std::string detail) {
    set = PatchSet();
    error = {failure, std::move(detail)};
    return false;
}

// A text that does not parse: a set file cut short, a damaged one, or no set at all.
SetReadFailure UnparsedFailure(std::string_view text) {
    // The quoted marker value is searched as plain text, since there is no parsed tree to ask.
    // With it present, a last non-blank character other than the closing brace means the end is
    // missing.
    if (text.find(std::string("\"") + kMarker + "\"") == std::string_view::npos) return SetReadFailure::NotASet;
    size_t last = text.find_last_not_of(" \t\r\n");
    return last != std::string_view::npos && text[last] == '}' ? SetReadFailure::Invalid : SetReadFailure::Truncated;
}

// A JSON number that is a whole catalogue id.
bool ReadId(const cJSON* item, int32_t& id) {
    if (!cJSON_IsNumber(item)) return false;
    const double value = item->valuedouble;
    // Written as a negated range so that NaN fails too. The range is tested before the cast,
    // because converting a double outside int32_t is undefined. 5 and 5.0 pass; 0, 5.5 and
    // 2147483648 do not.
    if (!(value >= 1 && value <= 2147483647.0) || std::floor(value) != value) return false;
    id = static_cast<int32_t>(value);
    return true;
}

// An optional string member; false when it is there and not a string.
bool ReadText(const cJSON* object, const char* key, std::string& target) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    // A missing member leaves the target at its default, the empty text, which a set reads as
    // unknown.
    if (!item) return true;
    if (!cJSON_IsString(item) || !item->valuestring) return false;
    target = item->valuestring;
    return true;
}

bool ReadPatch(const cJSON* item, SetPatch& patch, std::string& problem) {
    if (!cJSON_IsObject(item)) {
        problem = "is not an object";
        return false;
    }
    if (!ReadId(cJSON_GetObjectItemCaseSensitive(item, "id"), patch.id)) {
        problem = "has no whole positive \"id\"";
        return false;
    }
    if (!ReadText(item, "name", patch.name) || !ReadText(item, "version", patch.version)) {
        problem = "has a \"name\" or \"version\" that is not text";
        return false;
    }
    const cJSON* pinned = cJSON_GetObjectItemCaseSensitive(item, "pinned");
    if (pinned && !cJSON_IsBool(pinned)) {
        problem = "has a \"pinned\" that is not true or false";
        return false;
    }
    // cJSON_IsTrue gives false for a null item, so a patch without "pinned" is not pinned.
    patch.pinned = cJSON_IsTrue(pinned);
    return true;
}

}  // namespace

std::string WritePatchSetFile(const PatchSet& set) {
    std::string text = std::string("{\n  \"") + kMarkerKey + "\": \"" + kMarker + "\",\n  \"format\": " +
                       std::to_string(kPatchSetFileFormat) + ",\n  \"patches\": [";
    for (size_t i = 0; i < set.patches.size(); ++i) {
        const SetPatch& patch = set.patches[i];
        // The comma goes before each patch but the first, so none trails the last one. An empty
        // set closes on the same line as "patches": [].
        text += i ? ",\n    " : "\n    ";
        text += "{\"id\": " + std::to_string(patch.id) + ", \"name\": " + Quoted(patch.name) +
                ", \"version\": " + Quoted(patch.version) + ", \"pinned\": " + (patch.pinned ? "true" : "false") + "}";
    }
    return text + (set.patches.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

bool ReadPatchSetFile(std::string_view text, PatchSet& set, SetReadError& error) {
    error = {};
    // Tested before the copy and the parse, so an oversized text costs neither. The limit of 1 <<
    // 20 bytes is shown as 1024 KB.
    if (text.size() > patchset::kMaxFileBytes)
        return Fail(set, error, SetReadFailure::TooLarge,
                    "the file is larger than " + std::to_string(patchset::kMaxFileBytes >> 10) + " KB");
    const std::string copy(text);  // the parser needs the terminating zero
    JsonPtr root(jsonfields::Parse(copy.c_str(), copy.size()), cJSON_Delete);
    if (!root) {
        SetReadFailure failure = UnparsedFailure(text);
        return Fail(set, error, failure, failure == SetReadFailure::Invalid ? "it is not valid JSON" : "");
    }
    const cJSON* marker = cJSON_GetObjectItemCaseSensitive(root.get(), kMarkerKey);
    if (!cJSON_IsObject(root.get()) || !cJSON_IsString(marker) || std::string(marker->valuestring) != kMarker)
        return Fail(set, error, SetReadFailure::NotASet, "it has no \"kzdnfbox\": \"patch-set\"");
    const cJSON* format = cJSON_GetObjectItemCaseSensitive(root.get(), "format");
    if (!cJSON_IsNumber(format) || format->valuedouble < 1 || std::floor(format->valuedouble) != format->valuedouble)
        return Fail(set, error, SetReadFailure::Invalid, "its \"format\" is not a format version");
    // Looked at before "patches", so a file of a later format is named as such even if its list is
    // built differently.
    if (format->valuedouble > kPatchSetFileFormat)
        return Fail(set, error, SetReadFailure::NewerFormat,
                    "format " + std::to_string(static_cast<long long>(std::fmin(format->valuedouble, 1e15))) +
                        "; this program reads format " + std::to_string(kPatchSetFileFormat));
    const cJSON* patches = cJSON_GetObjectItemCaseSensitive(root.get(), "patches");
    if (!cJSON_IsArray(patches)) return Fail(set, error, SetReadFailure::Invalid, "it has no \"patches\" list");
    PatchSet read;
    size_t index = 0;
    for (const cJSON* item = patches->child; item; item = item->next, ++index) {
        // Tested before the patch is read: 2000 patches pass, and the 2001st ends the reading
        // without being parsed into the set.
        if (index == patchset::kMaxPatches)
            return Fail(set, error, SetReadFailure::TooLarge,
                        "it holds more than " + std::to_string(patchset::kMaxPatches) + " patches");
        SetPatch patch;
        std::string problem;
        if (!ReadPatch(item, patch, problem))
            return Fail(set, error, SetReadFailure::Invalid, "patch " + std::to_string(index + 1) + " " + problem);
        read.patches.push_back(std::move(patch));
    }
    // Catches what a single patch cannot show, such as an id given twice, and texts that are too
    // long or hold a control character, which a JSON escape like \n can bring in.
    if (std::string problem = PatchSetProblem(read); !problem.empty())
        return Fail(set, error, SetReadFailure::Invalid, problem);
    // `set` takes the result only here, after the last check, so no partly read list reaches the
    // caller.
    set = std::move(read);
    return true;
}

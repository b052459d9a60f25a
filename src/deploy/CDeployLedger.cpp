/*
 * Keeps the record of which patch placed which file in the game, as two linked lists: patches with
 * their files, and one stack per file name with the tool ids that placed it, the last one being in
 * the game. Loading parses JSON of either format, checks each record and then checks that the two
 * lists agree; a ledger that fails is refused whole. The editing methods change only memory, and
 * Save writes the result, so callers edit and then save. Names are compared through FoldedName
 * throughout, and bytes are known by their SHA-256, which is also the file name of a kept copy.
 */
#include "deploy/CDeployLedger.h"

#include <cjson/cJSON.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "catalogue/JsonFields.h"
#include "deploy/FileSha256.h"
#include "platform/AtomicFile.h"
#include "platform/FreeSpace.h"
#include "platform/IsNpkFileName.h"
#include "platform/ReadLocalFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFormat = 2;
constexpr int kFirstFormat = 1;
// Far above any real ledger (a few hundred bytes per file placed).
constexpr uint64_t kMaxLedgerBytes = uint64_t{64} << 20;

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// A missing optional field leaves `out` as it was and passes; a field that is there with the wrong
// kind fails even when optional.
bool TextField(const cJSON* object, const char* key, std::string& out, bool required = true) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!item) return !required;
    if (!cJSON_IsString(item)) return false;
    out = item->valuestring;
    return true;
}

// A whole number from 0 to `max`: anything else (a fraction, a value beyond
// the type, an infinity) would not survive the conversion to an integer.
bool WholeNumber(const cJSON* item, uint64_t max, uint64_t& out) {
    if (!cJSON_IsNumber(item)) return false;
    const double value = item->valuedouble;
    // Written as !(value >= 0) so that NaN fails as well. The bound is 2 to the 64th: it is tested
    // before the cast, which is undefined for a value the integer cannot hold. 1.5 fails because
    // its floor is 1.
    if (!(value >= 0) || value >= 18446744073709551616.0 || value != std::floor(value)) return false;
    out = static_cast<uint64_t>(value);
    return out <= max;
}

bool Number(const cJSON* object, const char* key, uint64_t max, uint64_t& out, bool required = true) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!item) return !required;
    return WholeNumber(item, max, out);
}

// With this bound on each tool id and layer, the later casts to int32_t cannot overflow.
constexpr uint64_t kMaxToolId = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

// A missing flag passes and leaves the default of the field, so records without it still load.
bool Flag(const cJSON* object, const char* key, bool& out) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!item) return true;
    if (!cJSON_IsBool(item)) return false;
    out = cJSON_IsTrue(item);
    return true;
}

// Capital digits are refused: hashes are compared as text and name the kept files, so one hash
// must have one spelling.
bool IsSha256(const std::string& text, bool mayBeEmpty) {
    if (text.empty()) return mayBeEmpty;
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A name the program itself gives a file in ImagePacks2: an NPK name with no
// way out of the folder.
bool IsPlainNpkName(const std::string& name) {
    // The name is later joined to the game's folder. Separators of both kinds and ".." are
    // refused, so that the joined path cannot point outside it.
    return IsNpkFileName(name) && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// Empty when the record is whole, else what is wrong with it. `replaced` and
// `before` are the first format's fields.
std::string ReadFileRecord(const cJSON* item, DeployedFile& file, std::string* replaced = nullptr,
                           std::string* before = nullptr) {
    // Without a place to put them, the first format's fields are still read, into `ignored`: they
    // may be absent, but a number there makes the entry fail.
    std::string ignored;
    if (!TextField(item, "name", file.name) || !Number(item, "size", UINT64_MAX, file.size) || !TextField(item, "sha256", file.sha256) ||
        !TextField(item, "replaced_sha256", replaced ? *replaced : ignored, false) ||
        !TextField(item, "before_sha256", before ? *before : ignored, false))
        return "a file entry lacks a field or has one of the wrong kind";
    if (!IsPlainNpkName(file.name)) return "the file name \"" + file.name + "\" is not a plain NPK name";
    if (!IsSha256(file.sha256, false) || (replaced && !IsSha256(*replaced, true)) || (before && !IsSha256(*before, true)))
        return "the file " + file.name + " has a SHA-256 that is not 64 hex digits";
    return {};
}

std::string ReadFiles(const cJSON* files, std::vector<DeployedFile>& out) {
    if (!cJSON_IsArray(files)) return "it has no list of files";
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, files) {
        DeployedFile file;
        std::string cause = ReadFileRecord(entry, file);
        if (!cause.empty()) return cause;
        // "A.NPK" and "a.npk" count as the same file. CheckStacks needs this: it matches files and
        // layers by number and must not meet one name twice in a patch.
        for (const DeployedFile& other : out)
            if (FoldedName(other.name) == FoldedName(file.name)) return "it lists the file " + file.name + " twice";
        out.push_back(file);
    }
    return {};
}

std::string ReadPatch(const cJSON* item, DeployedPatch& patch) {
    uint64_t id = 0;
    std::string imagePacks, source;
    if (!Number(item, "tool_id", kMaxToolId, id) || !TextField(item, "package", patch.package) || !TextField(item, "title", patch.title, false) ||
        !TextField(item, "version", patch.version) || !Flag(item, "force_update", patch.forceUpdate) ||
        !Flag(item, "pinned", patch.pinned) || !TextField(item, "image_packs", imagePacks) ||
        !TextField(item, "source", source, false))
        return "a field is missing or of the wrong kind";
    patch.toolId = static_cast<int32_t>(id);
    patch.imagePacks = imagePacks;
    patch.source = source;
    std::string cause = ReadFiles(cJSON_GetObjectItemCaseSensitive(item, "files"), patch.files);
    if (!cause.empty()) return cause;
    // A patch without files is refused here, and DropEmpty removes such patches in memory, so the
    // two agree on what a record is.
    if (patch.files.empty()) return "it has no files";
    // The previous version is optional, but once present it needs both its version and a list of
    // files, held to the same rules as the current ones.
    const cJSON* previous = cJSON_GetObjectItemCaseSensitive(item, "previous");
    if (!previous) return {};
    if (!cJSON_IsObject(previous) || !TextField(previous, "version", patch.previousVersion))
        return "its previous version is not a record";
    return ReadFiles(cJSON_GetObjectItemCaseSensitive(previous, "files"), patch.previousFiles);
}

std::string ReadStack(const cJSON* item, FileStack& stack) {
    // The game's hash and size may be absent: an empty hash means that no file of the game is kept
    // under the layers.
    if (!TextField(item, "name", stack.name) || !TextField(item, "game_sha256", stack.gameSha256, false) ||
        !Number(item, "game_size", UINT64_MAX, stack.gameSize, false))
        return "a file stack lacks a field or has one of the wrong kind";
    if (!IsPlainNpkName(stack.name)) return "the file name \"" + stack.name + "\" is not a plain NPK name";
    if (!IsSha256(stack.gameSha256, true)) return "the file " + stack.name + " has a SHA-256 that is not 64 hex digits";
    const cJSON* layers = cJSON_GetObjectItemCaseSensitive(item, "layers");
    if (!cJSON_IsArray(layers)) return "the file " + stack.name + " has no list of layers";
    const cJSON* layer = nullptr;
    cJSON_ArrayForEach(layer, layers) {
        uint64_t id = 0;
        // Only the form of the id is checked here. Whether a patch with that id holds the file,
        // and whether the id comes twice, is left to CheckStacks, when all records are read.
        if (!WholeNumber(layer, kMaxToolId, id)) return "the file " + stack.name + " has a layer that is not a tool id";
        stack.layers.push_back(static_cast<int32_t>(id));
    }
    return {};
}

// The folder is where a deploy put it: the game's ImagePacks2 exactly as
// realpath gives it, so that no edit of the ledger (a "..", a symlink, another
// folder) sends a status or a remove elsewhere. `expected` is the resolved game
// folder, or, with no game known, the folder of the first record (set here).
std::string FolderCause(const fs::path& folder, bool gameKnown, fs::path& expected) {
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec) return "its folder " + folder.string() + " cannot be resolved (" + ec.message() + ")";
    // canonical resolves symlinks and "..", so a path that is not already in that form differs
    // from its result: "/g/x/../ImagePacks2" becomes "/g/ImagePacks2" and is refused.
    if (real != folder) return "its folder " + folder.string() + " leads elsewhere (" + real.string() + ")";
    if (!fs::is_directory(real, ec)) return "its folder " + folder.string() + " is not a folder";
    if (gameKnown) {
        if (real != expected)
            return "its folder " + folder.string() + " is not the game's ImagePacks2 (" + expected.string() + ")";
        return {};
    }
    if (real.filename() != "ImagePacks2") return "its folder " + folder.string() + " is not an ImagePacks2 folder";
    // With no game known, the first record sets `expected` and each later one must equal it, so a
    // ledger cannot span two folders.
    if (expected.empty()) expected = real;
    if (real != expected)
        return "its folder " + folder.string() + " is not the folder of the first record (" + expected.string() + ")";
    return {};
}

std::string RecordName(size_t index, const DeployedPatch& patch, bool idRead) {
    std::string name = "record " + std::to_string(index + 1);
    if (idRead) name += " (tool " + std::to_string(patch.toolId) + ")";
    return name;
}

cJSON* FilesJson(const std::vector<DeployedFile>& files) {
    cJSON* list = cJSON_CreateArray();
    for (const DeployedFile& file : files) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddStringToObject(item, "name", file.name.c_str());
        // JSON numbers are doubles here, exact for whole numbers up to 2 to the 53rd.
        cJSON_AddNumberToObject(item, "size", static_cast<double>(file.size));
        cJSON_AddStringToObject(item, "sha256", file.sha256.c_str());
        // The list takes ownership of the item, as each parent does up to the root; only the root
        // is deleted, by its JsonPtr in Text.
        cJSON_AddItemToArray(list, item);
    }
    return list;
}

cJSON* PatchJson(const DeployedPatch& patch) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddNumberToObject(item, "tool_id", patch.toolId);
    cJSON_AddStringToObject(item, "package", patch.package.c_str());
    cJSON_AddStringToObject(item, "title", patch.title.c_str());
    cJSON_AddStringToObject(item, "version", patch.version.c_str());
    cJSON_AddBoolToObject(item, "force_update", patch.forceUpdate);
    cJSON_AddBoolToObject(item, "pinned", patch.pinned);
    cJSON_AddStringToObject(item, "image_packs", patch.imagePacks.c_str());
    cJSON_AddStringToObject(item, "source", patch.source.c_str());
    cJSON_AddItemToObject(item, "files", FilesJson(patch.files));
    // Left out when there is no previous version, which ReadPatch accepts as none.
    if (!patch.previousFiles.empty()) {
        cJSON* previous = cJSON_CreateObject();
        cJSON_AddStringToObject(previous, "version", patch.previousVersion.c_str());
        cJSON_AddItemToObject(previous, "files", FilesJson(patch.previousFiles));
        cJSON_AddItemToObject(item, "previous", previous);
    }
    return item;
}

cJSON* StackJson(const FileStack& stack) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddStringToObject(item, "name", stack.name.c_str());
    // Hash and size are written together or not at all; ReadStack then leaves the defaults.
    if (!stack.gameSha256.empty()) {
        cJSON_AddStringToObject(item, "game_sha256", stack.gameSha256.c_str());
        cJSON_AddNumberToObject(item, "game_size", static_cast<double>(stack.gameSize));
    }
    cJSON* layers = cJSON_AddArrayToObject(item, "layers");
    for (int32_t id : stack.layers) cJSON_AddItemToArray(layers, cJSON_CreateNumber(id));
    return item;
}

// A first-format record of a deploy or remove that was cut short: the files it
// did not (or no longer) hold in the game are not its own there.
bool HeldInGame(const fs::path& packs, const DeployedFile& file) {
    std::string sha;
    uint64_t size = 0;
    // A file that is missing or cannot be read counts as not held, the same as one with other
    // bytes.
    return FileSha256(packs / file.name, sha, size) && sha == file.sha256;
}

}  // namespace

// Folds only A to Z, so the bytes of other characters stay as they are: "Sprite.NPK" becomes
// "sprite.npk". The result is for comparing; the records keep the spelling they were given.
std::string FoldedName(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// The pointer leads into `files` and is good only until that list changes; null when the patch has
// no such file.
const DeployedFile* DeployedPatch::File(const std::string& name) const {
    for (const DeployedFile& file : files)
        if (FoldedName(file.name) == FoldedName(name)) return &file;
    return nullptr;
}

CDeployLedger::CDeployLedger(fs::path folder) : m_folder(std::move(folder)) {}

bool CDeployLedger::Load(std::string& error, const fs::path& gamePacks) {
    m_patches.clear();
    m_stacks.clear();
    std::string text;
    const platform::LocalFileRead read = platform::ReadLocalFile(File(), kMaxLedgerBytes, text);
    // No file yet is an empty ledger, not an error. Each other failure to read is one, so that an
    // unreadable ledger is not taken for an empty one and saved over.
    if (read == platform::LocalFileRead::kMissing) return true;
    if (read != platform::LocalFileRead::kOk) {
        error = "the ledger " + File().string() + " cannot be read";
        if (read == platform::LocalFileRead::kNotRegular) error += ": it is not a regular file";
        if (read == platform::LocalFileRead::kTooLarge) error += ": it is larger than " + platform::FormatBytes(kMaxLedgerBytes);
        return false;
    }
    return LoadText(text, error, gamePacks);
}

bool CDeployLedger::LoadText(const std::string& text, std::string& error, const fs::path& gamePacks) {
    m_patches.clear();
    m_stacks.clear();
    m_upgraded = false;
    std::string cause = Parse(text, gamePacks);
    if (cause.empty()) {
        // The old text is held until Save, which writes it to a copy before the new format takes
        // its place.
        if (m_upgraded) m_format1Text = text;
        return true;
    }
    // Parse may stop halfway through the records. Clearing again makes a load all or nothing:
    // after a failure no part of the ledger is left in memory.
    m_patches.clear();
    m_stacks.clear();
    m_upgraded = false;
    error = "the ledger " + File().string() + " is damaged: " + cause;
    return false;
}

std::string CDeployLedger::Parse(const std::string& text, const fs::path& gamePacks) {
    JsonPtr root(jsonfields::Parse(text.data(), text.size()), cJSON_Delete);
    if (!root) return "it is not JSON";
    const cJSON* format = cJSON_GetObjectItemCaseSensitive(root.get(), "format");
    const cJSON* patches = cJSON_GetObjectItemCaseSensitive(root.get(), "patches");
    if (!cJSON_IsNumber(format) || (format->valueint != kFormat && format->valueint != kFirstFormat))
        return "its format is not " + std::to_string(kFormat);
    if (!cJSON_IsArray(patches)) return "it has no list of patches";
    fs::path expected;
    if (!gamePacks.empty()) {
        std::error_code ec;
        expected = fs::canonical(gamePacks, ec);
        // A game folder that cannot be resolved matters only when there are patches to compare
        // with it; an empty ledger still loads.
        if (ec && cJSON_GetArraySize(patches) > 0)
            return "the game's ImagePacks2 " + gamePacks.string() + " cannot be resolved (" + ec.message() + ")";
    }
    if (format->valueint == kFirstFormat) {
        std::string cause = ParseFormat1(patches, gamePacks.empty() ? fs::path() : expected);
        if (!cause.empty()) return cause;
        m_upgraded = true;
        return CheckStacks();
    }
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, patches) {
        DeployedPatch patch;
        std::string cause = ReadPatch(item, patch);
        uint64_t id = 0;
        const bool idRead = Number(item, "tool_id", kMaxToolId, id);
        // The record's fields come first, then its folder, then the duplicate test, and only a
        // record that passes all is added. FindPatch therefore looks only at the records before
        // this one.
        if (cause.empty()) cause = FolderCause(patch.imagePacks, !gamePacks.empty(), expected);
        if (cause.empty() && FindPatch(patch.toolId)) cause = "the tool is recorded twice";
        if (!cause.empty()) return RecordName(m_patches.size(), patch, idRead) + ": " + cause;
        m_patches.push_back(std::move(patch));
    }
    const cJSON* stacks = cJSON_GetObjectItemCaseSensitive(root.get(), "stacks");
    if (!cJSON_IsArray(stacks)) return "it has no list of file stacks";
    cJSON_ArrayForEach(item, stacks) {
        FileStack stack;
        std::string cause = ReadStack(item, stack);
        if (!cause.empty()) return cause;
        m_stacks.push_back(std::move(stack));
    }
    return CheckStacks();
}

// The first format: one patch per file, the file it replaced beside it, and the
// states of a deploy or remove cut short. Each file becomes a stack of one layer.
std::string CDeployLedger::ParseFormat1(const void* list, const fs::path& gamePacks) {
    // The list comes as a void pointer and must be a cJSON array; Parse has checked that.
    const cJSON* patches = static_cast<const cJSON*>(list);
    fs::path expected = gamePacks;
    const cJSON* item = nullptr;
    // Counted apart from m_patches, since a record left with no files is not added: with the first
    // one dropped, the next must still be named "record 2".
    size_t index = 0;
    cJSON_ArrayForEach(item, patches) {
        DeployedPatch patch;
        uint64_t id = 0;
        std::string imagePacks, state;
        const bool idRead = Number(item, "tool_id", kMaxToolId, id);
        patch.toolId = static_cast<int32_t>(id);
        if (!idRead || !TextField(item, "package", patch.package) || !TextField(item, "version", patch.version) ||
            !TextField(item, "image_packs", imagePacks) || !TextField(item, "state", state) ||
            (state != "deployed" && state != "deploying" && state != "removing"))
            return RecordName(index, patch, idRead) + ": a field is missing or of the wrong kind";
        patch.imagePacks = imagePacks;
        std::string cause = FolderCause(patch.imagePacks, !gamePacks.empty(), expected);
        const cJSON* files = cJSON_GetObjectItemCaseSensitive(item, "files");
        if (cause.empty() && !cJSON_IsArray(files)) cause = "it has no list of files";
        if (!cause.empty()) return RecordName(index, patch, true) + ": " + cause;
        const cJSON* entry = nullptr;
        cJSON_ArrayForEach(entry, files) {
            DeployedFile file;
            std::string replaced, before;
            cause = ReadFileRecord(entry, file, &replaced, &before);
            if (!cause.empty()) return RecordName(index, patch, true) + ": " + cause;
            // For a deploy or remove that was cut short, only files whose bytes are in the game
            // are taken over; the others get neither a record nor a layer.
            if (state != "deployed" && !HeldInGame(patch.imagePacks, file)) continue;
            // In this format a file belongs to one patch, so a second entry for the same name is
            // refused, whether it is in another record or in the same one.
            if (FindStack(file.name)) return "the file " + file.name + " is recorded twice";
            patch.files.push_back(file);
            uint64_t size = 0;
            if (!replaced.empty()) {
                std::string sha;
                // The first format has no size for the replaced file, so it is taken from the kept
                // copy. The hash computed on the way is not used.
                FileSha256(KeptFile(replaced), sha, size);
            }
            m_stacks.push_back({file.name, replaced, size, {patch.toolId}});
        }
        ++index;
        // A tool recorded twice is not tested for here. It fails in CheckStacks: FindPatch gives
        // the first record, which lacks the second one's files.
        if (!patch.files.empty()) m_patches.push_back(std::move(patch));
    }
    return {};
}

// Each patch's file has its layer in exactly one stack under the same name, and
// each layer is a patch's file.
std::string CDeployLedger::CheckStacks() const {
    std::set<std::string> names;
    for (const FileStack& stack : m_stacks) {
        if (!names.insert(FoldedName(stack.name)).second) return "the file " + stack.name + " has two stacks";
        if (stack.layers.empty()) return "the file " + stack.name + " has no layers";
        std::set<int32_t> seen;
        for (int32_t id : stack.layers) {
            const DeployedPatch* patch = FindPatch(id);
            const DeployedFile* file = patch ? patch->File(stack.name) : nullptr;
            // File finds the name in any case, but the spelling must also be the same; PlaceLayer
            // keeps it so by taking over the stack's name.
            if (!seen.insert(id).second || !file || file->name != stack.name)
                return "the file " + stack.name + " has a layer of tool " + std::to_string(id) + " that no record holds";
        }
    }
    // The loop has shown that each layer has a file of its own, since names are unique among
    // stacks and ids within a stack. Equal totals then prove the other direction: with 5 files and
    // 4 layers, one file is in no stack.
    size_t layers = 0;
    for (const FileStack& stack : m_stacks) layers += stack.layers.size();
    size_t files = 0;
    for (const DeployedPatch& patch : m_patches) files += patch.files.size();
    if (files != layers) return "a patch's file has no layer in the file stacks";
    return {};
}

std::string CDeployLedger::Text() const {
    JsonPtr root(cJSON_CreateObject(), cJSON_Delete);
    // Writes the current format whatever was loaded, which is how an upgrade reaches the disk.
    cJSON_AddNumberToObject(root.get(), "format", kFormat);
    cJSON* patches = cJSON_AddArrayToObject(root.get(), "patches");
    for (const DeployedPatch& patch : m_patches) cJSON_AddItemToArray(patches, PatchJson(patch));
    cJSON* stacks = cJSON_AddArrayToObject(root.get(), "stacks");
    for (const FileStack& stack : m_stacks) cJSON_AddItemToArray(stacks, StackJson(stack));
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_Print(root.get()), cJSON_free);
    // cJSON_Print gives null when it fails. The empty text passes this on to Save, which then
    // leaves the ledger on disk untouched.
    return text ? std::string(text.get()) + "\n" : std::string();
}

bool CDeployLedger::Save() {
    const std::string text = Text();
    if (text.empty()) return false;
    // The copy is written first, and a failure ends the save: the first-format ledger is not
    // replaced before its text is kept beside it.
    if (m_upgraded) {
        fs::path copy = File();
        copy += ".format1";
        if (!platform::WriteFileAtomically(copy, m_format1Text)) return false;
    }
    if (!platform::WriteFileAtomically(File(), text)) return false;
    // Cleared only after both writes. After a failed save the next one makes the copy again.
    m_upgraded = false;
    m_format1Text.clear();
    return true;
}

// Three kinds of bytes are needed: those of each patch's files, those of its previous version for
// a rollback, and those of the game's own files for a removal. The set drops repeats, so bytes
// shared by two patches are listed once.
std::vector<std::string> CDeployLedger::NeededBytes() const {
    std::set<std::string> needed;
    for (const DeployedPatch& patch : m_patches) {
        for (const DeployedFile& file : patch.files) needed.insert(file.sha256);
        for (const DeployedFile& file : patch.previousFiles) needed.insert(file.sha256);
    }
    for (const FileStack& stack : m_stacks)
        if (!stack.gameSha256.empty()) needed.insert(stack.gameSha256);
    return {needed.begin(), needed.end()};
}

// Removes each entry of "kept" whose name is not a needed hash. It goes by the ledger in memory,
// so it belongs after a successful Save: before it, the ledger on disk may still name bytes that
// this deletes.
void CDeployLedger::DropUnusedKeptFiles() const {
    const std::vector<std::string> needed = NeededBytes();
    const std::set<std::string> used(needed.begin(), needed.end());
    std::error_code ec;
    // A missing folder sets `ec` and the loop does not start. A file that cannot be removed is
    // passed over and the rest are still tried.
    for (fs::directory_iterator it(m_folder / "kept", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (!used.count(it->path().filename().string())) fs::remove(it->path(), ignored);
    }
}

// The pointer leads into m_patches: adding or removing a patch can make it invalid, so it must not
// be held across SetPatch or DropEmpty.
const DeployedPatch* CDeployLedger::FindPatch(int32_t toolId) const {
    for (const DeployedPatch& patch : m_patches)
        if (patch.toolId == toolId) return &patch;
    return nullptr;
}

// The const_cast is allowed because this method is not const, so the record found is not a const
// object.
DeployedPatch* CDeployLedger::Patch(int32_t toolId) { return const_cast<DeployedPatch*>(FindPatch(toolId)); }

const FileStack* CDeployLedger::FindStack(const std::string& name) const {
    const std::string folded = FoldedName(name);
    for (const FileStack& stack : m_stacks)
        if (FoldedName(stack.name) == folded) return &stack;
    return nullptr;
}

FileStack* CDeployLedger::Stack(const std::string& name) { return const_cast<FileStack*>(FindStack(name)); }

// The hash the file in the game should have: that of its top layer, or empty when no patch has
// placed it. It uses back() and the file found without a test, relying on what CheckStacks proves:
// no stack is empty and each layer has its file.
std::string CDeployLedger::GameBytes(const std::string& name) const {
    const FileStack* stack = FindStack(name);
    if (!stack) return {};
    const DeployedPatch* top = FindPatch(stack->layers.back());
    return top->File(name)->sha256;
}

int32_t CDeployLedger::CoveredBy(int32_t toolId, const std::string& name) const {
    const FileStack* stack = FindStack(name);
    if (!stack) return 0;
    auto it = std::find(stack->layers.begin(), stack->layers.end(), toolId);
    if (it == stack->layers.end() || it + 1 == stack->layers.end()) return 0;
    // Names the top layer, not the next one up. With layers {3, 7, 9} both 3 and 7 are covered by
    // 9, and 9 gives 0, as does a tool that is not in the stack.
    return stack->layers.back();
}

// The patches that lie under this one in at least one file, each listed once. With layers {3, 7,
// 9} in the only stack, 9 gives {3, 7} and 3 gives none.
std::vector<int32_t> CDeployLedger::Covering(int32_t toolId) const {
    std::vector<int32_t> below;
    for (const FileStack& stack : m_stacks) {
        auto it = std::find(stack.layers.begin(), stack.layers.end(), toolId);
        // The test of `it` against the end matters: in a stack without this tool, the walk would
        // otherwise collect all its layers.
        for (auto under = stack.layers.begin(); it != stack.layers.end() && under != it; ++under)
            if (std::find(below.begin(), below.end(), *under) == below.end()) below.push_back(*under);
    }
    return below;
}

// The counterpart of Covering: each patch above this one in some file, not just the top one. With
// layers {3, 7, 9} in the only stack, 3 gives {7, 9}.
std::vector<int32_t> CDeployLedger::CoveredByAny(int32_t toolId) const {
    std::vector<int32_t> above;
    for (const FileStack& stack : m_stacks) {
        auto it = std::find(stack.layers.begin(), stack.layers.end(), toolId);
        if (it == stack.layers.end()) continue;
        for (++it; it != stack.layers.end(); ++it)
            if (std::find(above.begin(), above.end(), *it) == above.end()) above.push_back(*it);
    }
    return above;
}

void CDeployLedger::SetPatch(const DeployedPatch& details) {
    DeployedPatch* patch = Patch(details.toolId);
    if (!patch) {
        m_patches.push_back(details);
        // A new patch starts without files, whatever `details` holds, because files come in only
        // with their layers. PlaceLayer must follow before a Save, since a record without files is
        // refused on loading, and before DropEmpty, which would remove it.
        m_patches.back().files.clear();
        m_patches.back().previousFiles.clear();
        return;
    }
    // For a known patch only the descriptive fields are taken from `details`. Files, previous
    // version and pin are set aside and put back, so that files and stacks keep matching and an
    // update does not undo a pin.
    std::vector<DeployedFile> files = std::move(patch->files), previous = std::move(patch->previousFiles);
    const std::string previousVersion = patch->previousVersion;
    const bool pinned = patch->pinned;
    *patch = details;
    patch->files = std::move(files);
    patch->previousFiles = std::move(previous);
    patch->previousVersion = previousVersion;
    patch->pinned = pinned;
}

// Puts the patch on top of the file's stack and records the file as its own. SetPatch must have
// made the patch: without a record nothing happens.
void CDeployLedger::PlaceLayer(int32_t toolId, const DeployedFile& file, const std::string& gameSha256, uint64_t gameSize) {
    DeployedPatch* patch = Patch(toolId);
    if (!patch) return;
    FileStack* stack = Stack(file.name);
    if (!stack) {
        // The game's hash and size are taken only when the stack is made. With a stack already
        // there they are ignored, since the original is known and the file in the game may be a
        // patch's.
        m_stacks.push_back({file.name, gameSha256, gameSize, {}});
        stack = &m_stacks.back();
    }
    DeployedFile placed = file;
    // The first spelling wins: with a stack "A.NPK", a file "a.npk" is recorded as "A.NPK", as
    // CheckStacks demands.
    placed.name = stack->name;
    auto layer = std::find(stack->layers.begin(), stack->layers.end(), toolId);
    // A tool has at most one layer in a stack, so placing it again moves it up: placing 5 on {5,
    // 7} gives {7, 5}.
    if (layer != stack->layers.end()) stack->layers.erase(layer);
    stack->layers.push_back(toolId);
    auto old = std::find_if(patch->files.begin(), patch->files.end(),
                            [&](const DeployedFile& f) { return FoldedName(f.name) == FoldedName(file.name); });
    if (old != patch->files.end()) *old = placed;
    else patch->files.push_back(placed);
}

// New bytes for a file the patch already has, at the same height in the stack: a covered file
// stays covered. The recorded name is kept, and a file the patch lacks is not added.
void CDeployLedger::ReplaceLayer(int32_t toolId, const DeployedFile& file) {
    DeployedPatch* patch = Patch(toolId);
    if (!patch) return;
    for (DeployedFile& own : patch->files)
        if (FoldedName(own.name) == FoldedName(file.name)) {
            own.size = file.size;
            own.sha256 = file.sha256;
        }
}

// Takes layer and file record away together, since CheckStacks counts one against the other.
void CDeployLedger::DropLayer(int32_t toolId, const std::string& name) {
    if (FileStack* stack = Stack(name)) {
        stack->layers.erase(std::remove(stack->layers.begin(), stack->layers.end(), toolId), stack->layers.end());
    }
    if (DeployedPatch* patch = Patch(toolId)) {
        auto& files = patch->files;
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const DeployedFile& f) { return FoldedName(f.name) == FoldedName(name); }),
                    files.end());
    }
    // A patch that loses its last file goes entirely, with its pin and previous version, and so
    // does a stack without layers. Pointers into either list are not to be used after this call.
    DropEmpty();
}

// Only the order changes: raising 3 in {3, 7, 9} gives {7, 9, 3}. The bytes in the game are not
// touched here.
void CDeployLedger::RaiseLayer(int32_t toolId, const std::string& name) {
    FileStack* stack = Stack(name);
    if (!stack) return;
    auto layer = std::find(stack->layers.begin(), stack->layers.end(), toolId);
    if (layer == stack->layers.end()) return;
    stack->layers.erase(layer);
    stack->layers.push_back(toolId);
}

// Records new bytes as the game's own under the layers, which changes what NeededBytes lists for
// this file. Without a stack there is nothing to record.
void CDeployLedger::AdoptGameFile(const std::string& name, const std::string& sha256, uint64_t size) {
    if (FileStack* stack = Stack(name)) {
        stack->gameSha256 = sha256;
        stack->gameSize = size;
    }
}

void CDeployLedger::ForgetFile(const std::string& name) {
    const FileStack* stack = FindStack(name);
    if (!stack) return;
    // A copy, because DropLayer shortens the stack's own list at each step and erases the stack
    // with its last layer.
    const std::vector<int32_t> layers = stack->layers;
    for (int32_t id : layers) DropLayer(id, name);
}

void CDeployLedger::SetPinned(int32_t toolId, bool pinned) {
    if (DeployedPatch* patch = Patch(toolId)) patch->pinned = pinned;
}

// Exchanges version and files, so a second call brings the first state back. The stacks are not
// touched: where the two versions hold different file names, the caller has to bring the layers
// into line before saving. It needs a previous version, or the patch is left with no files.
void CDeployLedger::SwapPrevious(int32_t toolId) {
    DeployedPatch* patch = Patch(toolId);
    if (!patch) return;
    std::swap(patch->version, patch->previousVersion);
    std::swap(patch->files, patch->previousFiles);
}

// Call it before the new version's details and files are set, while the record still describes the
// old one; SetPatch then leaves the previous version alone. Only one is held, so the one before it
// is overwritten, and bytes named nowhere else are no longer needed.
void CDeployLedger::KeepAsPrevious(int32_t toolId) {
    DeployedPatch* patch = Patch(toolId);
    if (!patch) return;
    patch->previousVersion = patch->version;
    patch->previousFiles = patch->files;
}

// Keeps what GameBytes and ReadPatch count on: no stack without layers and no patch without files.
void CDeployLedger::DropEmpty() {
    m_stacks.erase(std::remove_if(m_stacks.begin(), m_stacks.end(), [](const FileStack& s) { return s.layers.empty(); }),
                   m_stacks.end());
    m_patches.erase(
        std::remove_if(m_patches.begin(), m_patches.end(), [](const DeployedPatch& p) { return p.files.empty(); }),
        m_patches.end());
}

// Waits until no other holder has the lock. It is taken on a file of its own, because Save
// replaces the ledger file. A folder that cannot be made shows up as a failed open just below.
CDeployLedger::Lock::Lock(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Non-blocking open: a FIFO put in the lock's place cannot stall the program.
    m_fd = ::open((folder / "ledger.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
    int result = -1;
    // flock can be broken off by a signal; only then is it tried again, and any other error ends
    // the wait.
    if (m_fd >= 0)
        while ((result = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
    if (result == 0) return;
    m_failure = "cannot lock " + (folder / "ledger.lock").string() + " (" + std::strerror(errno) + ")";
    if (m_fd >= 0) ::close(m_fd);
    // Set back to -1 so that the destructor does not close the descriptor a second time.
    m_fd = -1;
}

// Closing the descriptor releases the lock. The file itself stays: if it were deleted, one process
// could hold the old file while another locks a new one of the same name.
CDeployLedger::Lock::~Lock() {
    if (m_fd >= 0) ::close(m_fd);
}

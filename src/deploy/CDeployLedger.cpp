#include "deploy/CDeployLedger.h"

#include <cjson/cJSON.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <cstring>
#include <memory>
#include <set>

#include "catalogue/JsonFields.h"
#include "platform/AtomicFile.h"
#include "platform/FreeSpace.h"
#include "platform/IsNpkFileName.h"
#include "platform/ReadLocalFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFormat = 1;
// Far above any real ledger (a few hundred bytes per file placed).
constexpr uint64_t kMaxLedgerBytes = uint64_t{64} << 20;

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

const char* StateName(DeployedPatch::State state) {
    switch (state) {
        case DeployedPatch::State::Deploying: return "deploying";
        case DeployedPatch::State::Removing: return "removing";
        case DeployedPatch::State::Deployed: break;
    }
    return "deployed";
}

bool StateOf(const std::string& name, DeployedPatch::State& state) {
    if (name == "deployed") state = DeployedPatch::State::Deployed;
    else if (name == "deploying") state = DeployedPatch::State::Deploying;
    else if (name == "removing") state = DeployedPatch::State::Removing;
    else return false;
    return true;
}

bool Text(const cJSON* object, const char* key, std::string& out, bool required = true) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!item) return !required;
    if (!cJSON_IsString(item)) return false;
    out = item->valuestring;
    return true;
}

// A whole number from 0 to `max`: anything else (a fraction, a value beyond
// the type, an infinity) would not survive the conversion to an integer.
bool Number(const cJSON* object, const char* key, uint64_t max, uint64_t& out) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!cJSON_IsNumber(item)) return false;
    const double value = item->valuedouble;
    if (!(value >= 0) || value >= 18446744073709551616.0 || value != std::floor(value)) return false;
    out = static_cast<uint64_t>(value);
    return out <= max;
}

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
    return IsNpkFileName(name) && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// Empty when the record is whole, else what is wrong with it.
std::string ReadFileRecord(const cJSON* item, DeployedFile& file) {
    if (!Text(item, "name", file.name) || !Number(item, "size", UINT64_MAX, file.size) || !Text(item, "sha256", file.sha256) ||
        !Text(item, "replaced_sha256", file.replacedSha256, false) || !Text(item, "before_sha256", file.beforeSha256, false))
        return "a file entry lacks a field or has one of the wrong kind";
    if (!IsPlainNpkName(file.name)) return "the file name \"" + file.name + "\" is not a plain NPK name";
    if (!IsSha256(file.sha256, false) || !IsSha256(file.replacedSha256, true) || !IsSha256(file.beforeSha256, true))
        return "the file " + file.name + " has a SHA-256 that is not 64 hex digits";
    return {};
}

std::string ReadPatch(const cJSON* item, DeployedPatch& patch) {
    uint64_t id = 0;
    std::string imagePacks, state;
    if (!Number(item, "tool_id", std::numeric_limits<int32_t>::max(), id) || !Text(item, "package", patch.package) || !Text(item, "version", patch.version) ||
        !Text(item, "image_packs", imagePacks) || !Text(item, "state", state) || !StateOf(state, patch.state))
        return "a field is missing or of the wrong kind";
    patch.toolId = static_cast<int32_t>(id);
    patch.imagePacks = imagePacks;
    const cJSON* files = cJSON_GetObjectItemCaseSensitive(item, "files");
    if (!cJSON_IsArray(files)) return "it has no list of files";
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, files) {
        DeployedFile file;
        std::string cause = ReadFileRecord(entry, file);
        if (!cause.empty()) return cause;
        patch.files.push_back(file);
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
    if (real != folder) return "its folder " + folder.string() + " leads elsewhere (" + real.string() + ")";
    if (!fs::is_directory(real, ec)) return "its folder " + folder.string() + " is not a folder";
    if (gameKnown) {
        if (real != expected)
            return "its folder " + folder.string() + " is not the game's ImagePacks2 (" + expected.string() + ")";
        return {};
    }
    if (real.filename() != "ImagePacks2") return "its folder " + folder.string() + " is not an ImagePacks2 folder";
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

cJSON* FileJson(const DeployedFile& file) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddStringToObject(item, "name", file.name.c_str());
    cJSON_AddNumberToObject(item, "size", static_cast<double>(file.size));
    cJSON_AddStringToObject(item, "sha256", file.sha256.c_str());
    if (!file.replacedSha256.empty()) cJSON_AddStringToObject(item, "replaced_sha256", file.replacedSha256.c_str());
    if (!file.beforeSha256.empty()) cJSON_AddStringToObject(item, "before_sha256", file.beforeSha256.c_str());
    return item;
}

}  // namespace

CDeployLedger::CDeployLedger(fs::path folder) : m_folder(std::move(folder)) {}

bool CDeployLedger::Load(std::string& error, const fs::path& gamePacks) {
    m_patches.clear();
    std::string text;
    const platform::LocalFileRead read = platform::ReadLocalFile(File(), kMaxLedgerBytes, text);
    if (read == platform::LocalFileRead::kMissing) return true;
    if (read != platform::LocalFileRead::kOk) {
        error = "the ledger " + File().string() + " cannot be read";
        if (read == platform::LocalFileRead::kNotRegular) error += ": it is not a regular file";
        if (read == platform::LocalFileRead::kTooLarge) error += ": it is larger than " + platform::FormatBytes(kMaxLedgerBytes);
        return false;
    }
    std::string cause = Parse(text, gamePacks);
    if (cause.empty()) return true;
    m_patches.clear();
    error = "the ledger " + File().string() + " is damaged: " + cause;
    return false;
}

std::string CDeployLedger::Parse(const std::string& text, const fs::path& gamePacks) {
    JsonPtr root(jsonfields::Parse(text.data(), text.size()), cJSON_Delete);
    if (!root) return "it is not JSON";
    const cJSON* format = cJSON_GetObjectItemCaseSensitive(root.get(), "format");
    const cJSON* patches = cJSON_GetObjectItemCaseSensitive(root.get(), "patches");
    if (!cJSON_IsNumber(format) || format->valueint != kFormat) return "its format is not " + std::to_string(kFormat);
    if (!cJSON_IsArray(patches)) return "it has no list of patches";
    fs::path expected;
    if (!gamePacks.empty()) {
        std::error_code ec;
        expected = fs::canonical(gamePacks, ec);
        if (ec && cJSON_GetArraySize(patches) > 0)
            return "the game's ImagePacks2 " + gamePacks.string() + " cannot be resolved (" + ec.message() + ")";
    }
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, patches) {
        DeployedPatch patch;
        std::string cause = ReadPatch(item, patch);
        const bool idRead = cJSON_IsNumber(cJSON_GetObjectItemCaseSensitive(item, "tool_id"));
        if (cause.empty()) cause = FolderCause(patch.imagePacks, !gamePacks.empty(), expected);
        if (!cause.empty()) return RecordName(m_patches.size(), patch, idRead) + ": " + cause;
        m_patches.push_back(std::move(patch));
    }
    return {};
}

bool CDeployLedger::Save() const {
    JsonPtr root(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddNumberToObject(root.get(), "format", kFormat);
    cJSON* patches = cJSON_AddArrayToObject(root.get(), "patches");
    for (const DeployedPatch& patch : m_patches) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddNumberToObject(item, "tool_id", patch.toolId);
        cJSON_AddStringToObject(item, "package", patch.package.c_str());
        cJSON_AddStringToObject(item, "version", patch.version.c_str());
        cJSON_AddStringToObject(item, "image_packs", patch.imagePacks.c_str());
        cJSON_AddStringToObject(item, "state", StateName(patch.state));
        cJSON* files = cJSON_AddArrayToObject(item, "files");
        for (const DeployedFile& file : patch.files) cJSON_AddItemToArray(files, FileJson(file));
        cJSON_AddItemToArray(patches, item);
    }
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_Print(root.get()), cJSON_free);
    return text && platform::WriteFileAtomically(File(), std::string(text.get()) + "\n");
}

void CDeployLedger::DropUnusedKeptFiles() const {
    std::set<std::string> used;
    for (const DeployedPatch& patch : m_patches)
        for (const DeployedFile& file : patch.files)
            if (!file.replacedSha256.empty()) used.insert(file.replacedSha256);
    std::error_code ec;
    for (fs::directory_iterator it(m_folder / "kept", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (!used.count(it->path().filename().string())) fs::remove(it->path(), ignored);
    }
}

CDeployLedger::Lock::Lock(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Non-blocking open: a FIFO put in the lock's place cannot stall the program.
    m_fd = ::open((folder / "ledger.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
    int result = -1;
    if (m_fd >= 0)
        while ((result = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
    if (result == 0) return;
    m_failure = "cannot lock " + (folder / "ledger.lock").string() + " (" + std::strerror(errno) + ")";
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

CDeployLedger::Lock::~Lock() {
    if (m_fd >= 0) ::close(m_fd);
}

#include "deploy/CDeployLedger.h"

#include <cjson/cJSON.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "catalogue/JsonFields.h"
#include "platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFormat = 1;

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

bool Number(const cJSON* object, const char* key, double& out) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!cJSON_IsNumber(item) || item->valuedouble < 0) return false;
    out = item->valuedouble;
    return true;
}

bool IsSha256(const std::string& text, bool mayBeEmpty) {
    if (text.empty()) return mayBeEmpty;
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool ReadFileRecord(const cJSON* item, DeployedFile& file) {
    double size = 0;
    if (!Text(item, "name", file.name) || !Number(item, "size", size) || !Text(item, "sha256", file.sha256) ||
        !Text(item, "replaced_sha256", file.replacedSha256, false) || !Text(item, "before_sha256", file.beforeSha256, false))
        return false;
    file.size = static_cast<uint64_t>(size);
    return IsPlainName(file.name) && IsSha256(file.sha256, false) && IsSha256(file.replacedSha256, true) &&
           IsSha256(file.beforeSha256, true);
}

bool ReadPatch(const cJSON* item, DeployedPatch& patch) {
    double id = 0;
    std::string imagePacks, state;
    if (!Number(item, "tool_id", id) || !Text(item, "package", patch.package) || !Text(item, "version", patch.version) ||
        !Text(item, "image_packs", imagePacks) || !Text(item, "state", state) || !StateOf(state, patch.state))
        return false;
    patch.toolId = static_cast<int32_t>(id);
    patch.imagePacks = imagePacks;
    const cJSON* files = cJSON_GetObjectItemCaseSensitive(item, "files");
    if (!cJSON_IsArray(files) || !patch.imagePacks.is_absolute()) return false;
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, files) {
        DeployedFile file;
        if (!ReadFileRecord(entry, file)) return false;
        patch.files.push_back(file);
    }
    return true;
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

bool CDeployLedger::Load(std::string& error) {
    m_patches.clear();
    std::error_code ec;
    if (!fs::exists(File(), ec)) return true;
    std::ifstream in(File(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        error = "the ledger " + File().string() + " cannot be read";
        return false;
    }
    JsonPtr root(jsonfields::Parse(text.data(), text.size()), cJSON_Delete);
    const cJSON* format = cJSON_GetObjectItemCaseSensitive(root.get(), "format");
    const cJSON* patches = cJSON_GetObjectItemCaseSensitive(root.get(), "patches");
    bool ok = cJSON_IsNumber(format) && format->valueint == kFormat && cJSON_IsArray(patches);
    const cJSON* item = nullptr;
    if (ok) cJSON_ArrayForEach(item, patches) {
            DeployedPatch patch;
            if (!(ok = ReadPatch(item, patch))) break;
            m_patches.push_back(std::move(patch));
        }
    if (!ok) {
        m_patches.clear();
        error = "the ledger " + File().string() + " is damaged";
    }
    return ok;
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
    m_fd = ::open((folder / "ledger.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
}

CDeployLedger::Lock::~Lock() {
    if (m_fd >= 0) ::close(m_fd);
}

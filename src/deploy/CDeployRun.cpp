/*
 * Changes the game's ImagePacks2 and the ledger as one step that a later run can complete. Each
 * file is looked at through Touch before its layers change in the ledger, and the places where
 * bytes can be found are offered. Commit then plans the file operations, gathers the needed bytes
 * in kept/, writes a journal that carries the new ledger's text, carries the operations out, saves
 * the ledger and removes the journal. Open first finishes any journal it finds, and only then
 * reads the ledger.
 */
#include "deploy/CDeployRun.h"

#include <cjson/cJSON.h>
#include <sys/stat.h>

#include <memory>
#include <set>

#include "catalogue/JsonFields.h"
#include "deploy/FileSha256.h"
#include "deploy/PlaceFile.h"
#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "platform/FreeSpace.h"
#include "platform/IsNpkFileName.h"
#include "platform/ReadLocalFile.h"

namespace fs = std::filesystem;

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;
constexpr uint64_t kMaxJournalBytes = uint64_t{128} << 20;

fs::path JournalFile(const fs::path& folder) { return folder / "journal.json"; }

// A file that FileSha256 fails on counts as not holding the bytes, so missing and damaged copies
// are treated alike.
bool HoldsBytes(const fs::path& file, const std::string& sha256) {
    std::string sha;
    uint64_t size = 0;
    return FileSha256(file, sha, size) && sha == sha256;
}

// Needs the lock: without it, the temporary file of a run still at work could be taken for a
// leftover. Errors are passed over, as a leftover that stays does not stop the run.
void RemoveLeftovers(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (IsPlaceFileLeftover(it->path().filename().string())) fs::remove(it->path(), ignored);
    }
}

// False also when either stat fails; HasRoom then checks the two folders separately.
bool SameDevice(const fs::path& a, const fs::path& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

// Room for the copies: `placeBytes` into ImagePacks2 and `keepBytes` into the
// data folder's kept files, counted together when both are on one file system.
bool HasRoom(const fs::path& packs, uint64_t placeBytes, const fs::path& keptFolder, uint64_t keepBytes,
             std::string& error) {
    // With 300 MB to place and 200 MB to keep on one file system, 500 MB must be free at once. Two
    // separate checks would both pass with 400 MB free, and the copying would then run out of
    // room.
    const bool oneDevice = SameDevice(packs, keptFolder);
    std::string message;
    if (oneDevice) placeBytes += keepBytes;
    if (!platform::HasFreeSpace(packs, placeBytes, message)) {
        error = message + " in " + packs.string();
        return false;
    }
    if (oneDevice || keepBytes == 0 || platform::HasFreeSpace(keptFolder, keepBytes, message)) return true;
    error = message + " in " + keptFolder.string();
    return false;
}

// The ledger text is the one that holds after the operations, so a replay needs only this file and
// kept/. An operation with an empty SHA-256 is a deletion.
std::string JournalText(const fs::path& packs, const std::string& ledgerText, const std::vector<GameFileOp>& ops) {
    JsonPtr root(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddStringToObject(root.get(), "image_packs", packs.c_str());
    cJSON_AddStringToObject(root.get(), "ledger", ledgerText.c_str());
    cJSON* list = cJSON_AddArrayToObject(root.get(), "ops");
    for (const GameFileOp& op : ops) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddStringToObject(item, "name", op.name.c_str());
        cJSON_AddStringToObject(item, "sha256", op.sha256.c_str());
        cJSON_AddNumberToObject(item, "size", static_cast<double>(op.size));
        cJSON_AddItemToArray(list, item);
    }
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(root.get()), cJSON_free);
    return text ? std::string(text.get()) : std::string();
}

// Makes the game's file hold the operation's bytes: empty, or why it could not.
// The kept copy is read for its SHA-256 first unless this run has just checked it.
std::string CarryOut(const CDeployLedger& ledger, const fs::path& packs, const GameFileOp& op, bool look,
                     bool keptChecked = false) {
    const fs::path target = packs / op.name;
    // A replay looks first because some operations were done before the interruption; those are
    // passed over, even when their kept copy could no longer be read.
    if (look) {
        const DiskFile disk = LookAtFile(target);
        // For a deletion only `exists` counts. A folder or link under the name also has an empty
        // SHA-256, so comparing hashes would take it for already gone.
        if (op.sha256.empty() ? !disk.exists : disk.sha256 == op.sha256) return {};
    }
    std::error_code ec;
    if (op.sha256.empty()) {
        fs::remove(target, ec);
        return ec ? "cannot delete " + target.string() + " (" + ec.message() + ")" : std::string();
    }
    const fs::path kept = ledger.KeptFile(op.sha256);
    if (!keptChecked && !HoldsBytes(kept, op.sha256))
        return "its kept copy " + kept.string() + " is missing or not the file that was kept";
    if (!PlaceFile(kept, target)) return "cannot write " + target.string();
    return {};
}

// On false, `ops` may hold the entries read before the bad one, so the caller must drop them. Text
// that does not parse gives a null root, which fails the first type check.
bool ReadJournal(const std::string& text, fs::path& packs, std::string& ledgerText, std::vector<GameFileOp>& ops) {
    JsonPtr root(jsonfields::Parse(text.data(), text.size()), cJSON_Delete);
    const cJSON* folder = cJSON_GetObjectItemCaseSensitive(root.get(), "image_packs");
    const cJSON* ledger = cJSON_GetObjectItemCaseSensitive(root.get(), "ledger");
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(root.get(), "ops");
    if (!cJSON_IsString(folder) || !cJSON_IsString(ledger) || !cJSON_IsArray(list)) return false;
    packs = folder->valuestring;
    ledgerText = ledger->valuestring;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, list) {
        const cJSON* name = cJSON_GetObjectItemCaseSensitive(item, "name");
        const cJSON* sha = cJSON_GetObjectItemCaseSensitive(item, "sha256");
        const cJSON* size = cJSON_GetObjectItemCaseSensitive(item, "size");
        if (!cJSON_IsString(name) || !cJSON_IsString(sha) || !cJSON_IsNumber(size)) return false;
        // Written as a negation so that NaN is refused too. The upper bound is 2^64, the first
        // value that no longer fits uint64_t; converting it would be undefined.
        if (!(size->valuedouble >= 0) || size->valuedouble >= 18446744073709551616.0) return false;
        ops.push_back({name->valuestring, sha->valuestring, static_cast<uint64_t>(size->valuedouble)});
    }
    return true;
}

// A journal's operation names a plain NPK file of the folder, with bytes by
// their SHA-256: never a path of its own.
bool OpIsTrusted(const GameFileOp& op) {
    // The hash becomes a file name under kept/, so a value such as "../x" must not pass. Empty is
    // allowed, for deletions; upper-case hex is not.
    bool hex = op.sha256.empty() || op.sha256.size() == 64;
    for (char c : op.sha256) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    return hex && IsNpkFileName(op.name) && op.name.find('/') == std::string::npos && op.name.find("..") == std::string::npos;
}

// The journal's folder is the game's ImagePacks2 (when known), else the one the
// ledgers name, else an ImagePacks2 folder as realpath gives it.
bool FolderIsTrusted(const fs::path& packs, const fs::path& gamePacks, const CDeployLedger& before,
                     const CDeployLedger& after) {
    std::error_code ec;
    const fs::path real = fs::canonical(packs, ec);
    // The journal must name the folder in its resolved form: a path through a symbolic link or
    // with ".." in it is refused, even if it leads to the right place.
    if (ec || real != packs) return false;
    if (!gamePacks.empty()) return real == fs::canonical(gamePacks, ec);
    // The first patch is enough, since loading a ledger requires all its records to name the same
    // folder. `after` is asked when `before` is empty, as with a first deployment.
    for (const CDeployLedger* ledger : {&before, &after})
        if (!ledger->Patches().empty()) return ledger->Patches().front().imagePacks == real;
    return real.filename() == "ImagePacks2";
}

}  // namespace

DiskFile LookAtFile(const fs::path& file) {
    DiskFile disk;
    std::error_code ec;
    // Links are not followed: a link or a folder is reported as existing with an empty SHA-256, so
    // it never matches a layer's bytes.
    fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::exists(status)) return disk;
    disk.exists = true;
    if (fs::is_regular_file(status)) FileSha256(file, disk.sha256, disk.size);
    return disk;
}

// Goes forward, never back: the journal is written only once the bytes its operations need are in
// kept/. No journal means nothing to do, and true. The caller must hold the lock.
bool FinishInterruptedRun(const fs::path& dataFolder, const fs::path& gamePacks, std::string& error) {
    std::string text;
    const platform::LocalFileRead read = platform::ReadLocalFile(JournalFile(dataFolder), kMaxJournalBytes, text);
    if (read == platform::LocalFileRead::kMissing) return true;
    std::string ledgerText;
    std::vector<GameFileOp> ops;
    fs::path packs;
    if (read != platform::LocalFileRead::kOk || !ReadJournal(text, packs, ledgerText, ops)) {
        error = "the deploy journal " + JournalFile(dataFolder).string() + " cannot be read";
        return false;
    }
    CDeployLedger before(dataFolder), after(dataFolder);
    if (!before.Load(error, gamePacks) || !after.LoadText(ledgerText, error, gamePacks)) return false;
    bool trusted = FolderIsTrusted(packs, gamePacks, before, after);
    for (const GameFileOp& op : ops) trusted = trusted && OpIsTrusted(op);
    if (!trusted) {
        error = "the deploy journal " + JournalFile(dataFolder).string() + " names a file outside the game's ImagePacks2";
        return false;
    }
    // Only after the folder has been accepted, since this deletes files in it.
    RemoveLeftovers(packs);
    for (const GameFileOp& op : ops) {
        const std::string cause = CarryOut(after, packs, op, true);
        // A failed operation is logged and the rest goes on. Returning false here would leave the
        // journal in place, and Open would fail for as long as that one file could not be written.
        if (!cause.empty()) platform::OutputDebugStringA("deploy: finishing an interrupted change: " + op.name + ": " + cause);
    }
    // Saved before the journal goes: a crash in between only repeats the replay, which finds the
    // files in place. Unused kept files go last, when no ledger on disk names them.
    if (!after.Save()) {
        error = "cannot write the ledger " + after.File().string();
        return false;
    }
    std::error_code ec;
    fs::remove(JournalFile(dataFolder), ec);
    after.DropUnusedKeptFiles();
    platform::OutputDebugStringA("deploy: finished a change that was interrupted (" + std::to_string(ops.size()) +
                                 " file operations)");
    return true;
}

CDeployRun::CDeployRun(fs::path dataFolder, fs::path gamePacks)
    : m_folder(std::move(dataFolder)), m_packs(std::move(gamePacks)), m_ledger(m_folder) {}

// `lockHeld` says that the caller already holds the ledger's lock, which is not reentrant.
// Otherwise the run takes it and keeps it in m_lock beyond this call.
bool CDeployRun::Open(std::string& error, bool lockHeld) {
    if (!lockHeld) {
        m_lock.emplace(m_folder);
        if (!m_lock->Held()) {
            error = m_lock->Failure();
            return false;
        }
    }
    if (!FinishInterruptedRun(m_folder, m_packs, error)) return false;
    if (!m_ledger.Load(error, m_packs)) return false;
    // Commit compares with this text to tell whether a run without file operations still has a
    // ledger to save.
    m_openedText = m_ledger.Text();
    // The first format is upgraded at once, with the copy of it kept.
    if (m_ledger.Upgraded() && !SaveLedger(error)) return false;
    if (m_packs.empty() && !m_ledger.Patches().empty()) m_packs = m_ledger.Patches().front().imagePacks;
    if (!m_packs.empty()) RemoveLeftovers(m_packs);
    return true;
}

// Looks at each name once per run, letter case aside; later calls give the first look. Call it
// before changing the name's layers: if a layer were dropped first, its bytes on disk would match
// nothing and be adopted as the game's own file. `placing` is the SHA-256 about to be placed, so a
// file that already holds it is not adopted either.
const TouchedFile& CDeployRun::Touch(const std::string& name, const std::string& placing) {
    for (const TouchedFile& file : m_touched)
        if (FoldedName(file.name) == FoldedName(name)) return file;
    TouchedFile touched{name, LookAtFile(m_packs / name), {}, 0};
    const DiskFile& disk = touched.disk;
    // The file on disk may be the only source of these bytes, and Commit copies them to kept/
    // before any operation replaces it.
    if (!disk.sha256.empty()) Offer(disk.sha256, m_packs / name);
    if (const FileStack* stack = m_ledger.FindStack(name)) {
        touched.name = stack->name;
        bool known = disk.sha256 == stack->gameSha256 || disk.sha256 == placing;
        // Relies on the ledger's rule that every layer belongs to a recorded patch with a file of
        // that name; neither pointer is checked.
        for (int32_t id : stack->layers) known = known || m_ledger.FindPatch(id)->File(name)->sha256 == disk.sha256;
        if (!disk.sha256.empty() && !known) {
            platform::OutputDebugStringA("deploy: " + stack->name + " was changed since it was placed (a game update or "
                                         "repair?): it is kept as the game's own file");
            m_ledger.AdoptGameFile(stack->name, disk.sha256, disk.size);
        }
        // Read after a possible adoption, so that the caller gets the new bottom. With game file G
        // and layer A, finding X on disk makes X the bottom; finding G or A changes nothing.
        const FileStack* now = m_ledger.FindStack(name);
        touched.gameSha256 = now->gameSha256;
        touched.gameSize = now->gameSize;
    } else if (disk.exists) {
        touched.gameSha256 = disk.sha256;
        touched.gameSize = disk.size;
    }
    m_touched.push_back(touched);
    return m_touched.back();
}

// An offer is only a candidate: its bytes are hashed when they are needed, and several files may
// be offered for one hash.
void CDeployRun::Offer(const std::string& sha256, const fs::path& file) {
    auto range = m_offered.equal_range(sha256);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == file) return;
    m_offered.emplace(sha256, file);
}

// The answer is remembered, so a kept file is hashed once here; KeepBytes overwrites it after
// making a new copy.
bool CDeployRun::KeptIsWhole(const std::string& sha256) {
    auto it = m_checkedKept.find(sha256);
    if (it != m_checkedKept.end()) return it->second;
    const bool whole = HoldsBytes(m_ledger.KeptFile(sha256), sha256);
    m_checkedKept[sha256] = whole;
    return whole;
}

// Copies nothing, so it can be asked before the ledger is changed.
bool CDeployRun::CanSupply(const std::string& sha256) {
    if (KeptIsWhole(sha256)) return true;
    auto range = m_offered.equal_range(sha256);
    for (auto it = range.first; it != range.second; ++it)
        if (HoldsBytes(it->second, sha256)) return true;
    return false;
}

// Keeps aside, checked, every needed byte that is not kept yet: empty, or why
// a byte an operation needs cannot be had. A byte no operation needs and none
// can supply stays missing (verify names it).
std::string CDeployRun::KeepBytes(const std::vector<std::string>& needed, const std::vector<GameFileOp>& ops) {
    std::set<std::string> forOps;
    for (const GameFileOp& op : ops)
        if (!op.sha256.empty()) forOps.insert(op.sha256);
    std::error_code ec;
    fs::create_directories(m_folder / "kept", ec);
    for (const std::string& sha : needed) {
        const fs::path kept = m_ledger.KeptFile(sha);
        std::error_code existsError;
        // Bytes kept by an earlier run are checked where they are used.
        auto checked = m_checkedKept.find(sha);
        const bool unchecked = checked == m_checkedKept.end();
        // Mere existence is enough for bytes that no operation uses. Those an operation needs are
        // hashed, and a copy found damaged is made again from the offered files.
        if (fs::exists(kept, existsError) && (unchecked ? !forOps.count(sha) || KeptIsWhole(sha) : checked->second))
            continue;
        bool done = false;
        auto range = m_offered.equal_range(sha);
        for (auto it = range.first; !done && it != range.second; ++it) {
            // A copy of its own (a clone where the file system shares extents):
            // a link would change with the file if anything rewrote it in place.
            std::error_code removeError;
            // The copy is hashed, not the source, which may have changed since it was offered. A
            // wrong copy is removed, or later existence tests would take it for kept.
            done = PlaceFile(it->second, kept) && HoldsBytes(kept, sha);
            if (!done) fs::remove(kept, removeError);
        }
        m_checkedKept[sha] = done;
        if (!done && forOps.count(sha)) return "the bytes " + sha + " to place cannot be found whole";
    }
    return {};
}

// Until the journal is written, a failure leaves the game and the saved ledger as they were. After
// that, a failure leaves the journal, and the next Open carries on from it.
bool CDeployRun::Commit(std::string& error) {
    const std::vector<GameFileOp> ops = PlanGameFiles(m_ledger, m_touched);
    const std::vector<std::string> needed = m_ledger.NeededBytes();
    uint64_t placeBytes = 0, keepBytes = 0;
    for (const GameFileOp& op : ops) placeBytes += op.size;
    for (const std::string& sha : needed) {
        std::error_code ec;
        if (fs::exists(m_ledger.KeptFile(sha), ec)) continue;
        auto it = m_offered.find(sha);
        // Bytes that nobody offered add nothing to the estimate; KeepBytes decides whether their
        // absence matters.
        if (it == m_offered.end()) continue;
        const uintmax_t size = fs::file_size(it->second, ec);
        if (!ec) keepBytes += size;
    }
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (!m_packs.empty() && !HasRoom(m_packs, placeBytes, m_folder, keepBytes, error)) return false;
    const std::string cause = KeepBytes(needed, ops);
    if (!cause.empty()) {
        error = cause;
        return false;
    }
    auto report = [&](RunStage stage, size_t done) {
        if (m_progress) m_progress(stage, done, ops.size());
    };
    report(RunStage::BytesKept, 0);
    const std::string text = m_ledger.Text();
    // With no file to change there is nothing to replay, so the ledger is saved without a journal,
    // and only if its text differs.
    if (ops.empty()) return text == m_openedText || SaveLedger(error);
    if (!platform::WriteFileAtomically(JournalFile(m_folder), JournalText(m_packs, text, ops))) {
        error = "cannot write the deploy journal " + JournalFile(m_folder).string();
        return false;
    }
    report(RunStage::Journaled, 0);
    for (size_t i = 0; i < ops.size(); ++i) {
        // Bytes copied or hashed in this run are not hashed again before they are placed.
        auto checked = m_checkedKept.find(ops[i].sha256);
        const bool keptChecked = checked != m_checkedKept.end() && checked->second;
        const std::string failure = CarryOut(m_ledger, m_packs, ops[i], false, keptChecked);
        if (!failure.empty()) {
            error = (m_packs / ops[i].name).string() + ": " + failure;
            return false;
        }
        report(RunStage::FilePlaced, i + 1);
    }
    // The journal is removed only after this save, since until then it alone records what the
    // files now hold.
    if (!SaveLedger(error)) return false;
    report(RunStage::Recorded, ops.size());
    fs::remove(JournalFile(m_folder), ec);
    return true;
}

// Kept files are dropped only after a successful save: if it fails, the ledger on disk may still
// need them.
bool CDeployRun::SaveLedger(std::string& error) {
    if (!m_ledger.Save()) {
        error = "cannot write the ledger " + m_ledger.File().string();
        return false;
    }
    m_openedText = m_ledger.Text();
    m_ledger.DropUnusedKeptFiles();
    return true;
}

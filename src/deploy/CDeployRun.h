#pragma once
// One change of the game and the ledger, whole or not at all: deploy, remove,
// prefer, repair, update and rollback each open a run, change its ledger
// through the ledger's own methods, touch the files of ImagePacks2 they take
// part in, and commit.
//
// Open takes CDeployLedger::Lock, finishes a run that a killed process left
// (the journal), and reads the ledger. Touch looks at a file of ImagePacks2;
// a file there that its stack does not know (neither a layer's bytes nor the
// game's own file recorded, nor the bytes about to be placed) is the game's
// newer file, left by a game update or repair: it becomes the game's own file
// at the bottom of the stack, so that what a removal gives back is that file.
//
// Commit plans the file operations (PlanGameFiles), checks the room for the
// copies, keeps aside every byte the ledger will need that is not kept yet
// (a copy, checked by SHA-256), writes the
// journal (the ledger to come and the operations), carries the operations out
// (each file placed whole, see PlaceFile), saves the ledger and drops the
// journal. A process killed at any moment leaves either the old state (no
// journal yet) or a journal, which the next Open carries out to the end: never
// a mix, never a lost file.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "deploy/CDeployLedger.h"
#include "deploy/DeployPlan.h"

// The stages of a commit, as a progress observer sees them.
enum class RunStage {
    BytesKept,   // every needed byte is kept aside; nothing written in the game yet
    Journaled,   // the journal is written
    FilePlaced,  // one more file operation is done (`done` of `total`)
    Recorded,    // the ledger is saved; the journal is about to go
};
using RunProgress = std::function<void(RunStage stage, size_t done, size_t total)>;

// What a file in ImagePacks2 holds now.
DiskFile LookAtFile(const std::filesystem::path& file);

class CDeployRun {
public:
    // `gamePacks`: the game's ImagePacks2 every record must name (see
    // CDeployLedger::Load); empty when the game is not known, for reading only.
    CDeployRun(std::filesystem::path dataFolder, std::filesystem::path gamePacks);

    // False, with the reason, when the lock cannot be taken, a journal left
    // behind cannot be carried out, or the ledger is damaged.
    // `lockHeld`: the caller holds CDeployLedger::Lock already (the clear action).
    bool Open(std::string& error, bool lockHeld = false);
    CDeployLedger& Ledger() { return m_ledger; }
    const std::filesystem::path& Packs() const { return m_packs; }

    // The file `name` of ImagePacks2 takes part in this run (see above).
    const TouchedFile& Touch(const std::string& name, const std::string& placing = {});
    // `file` holds the bytes `sha256` (checked when they are used).
    void Offer(const std::string& sha256, const std::filesystem::path& file);
    // Whether the bytes can be had whole: kept, or offered.
    bool CanSupply(const std::string& sha256);
    // Whether kept/<sha256> holds those bytes (read once per run).
    bool KeptIsWhole(const std::string& sha256);

    // Carries the change out (see above). False with the reason; the game and
    // the ledger are then as before, or the journal stays for the next Open.
    bool Commit(std::string& error);
    // Called at each stage of Commit (for progress, and for tests that stop a
    // process at an exact point).
    void SetProgress(RunProgress progress) { m_progress = std::move(progress); }
    // Saves a change of the ledger alone (a pin, a forgotten file).
    bool SaveLedger(std::string& error);

private:
    std::string KeepBytes(const std::vector<std::string>& needed, const std::vector<GameFileOp>& ops);

    std::filesystem::path m_folder;
    std::filesystem::path m_packs;
    std::optional<CDeployLedger::Lock> m_lock;
    CDeployLedger m_ledger;
    std::string m_openedText;  // the ledger as read, to tell whether anything changed
    std::vector<TouchedFile> m_touched;
    std::multimap<std::string, std::filesystem::path> m_offered;
    std::map<std::string, bool> m_checkedKept;
    RunProgress m_progress;
};

// Carries out a journal a killed run left in `dataFolder`, if any. False, with
// the reason, when it cannot be read or trusted (it then stays).
bool FinishInterruptedRun(const std::filesystem::path& dataFolder, const std::filesystem::path& gamePacks,
                          std::string& error);

#pragma once
// The record of what the program placed in the game. Per patch (tool id and the
// ImagePacks2 folder it went into): the package's name, the catalogue's name,
// version and forceUpdate, whether the player pinned it, the folder its files
// came from, its files (name, size, SHA-256) and the files of the version it
// had before the last update, so that a rollback has them. Per file of
// ImagePacks2 that a patch placed: a stack of layers, the game's own file at the
// bottom (none when there was no such file), then each patch that placed it in
// order; the top layer is what the game holds. The bytes of every layer and of
// every game file at a bottom are kept aside in kept/<sha256>, so that any
// removal puts the next layer back whole.
//
// Files: <folder>/ledger.json (JSON, replaced atomically on every save),
// <folder>/kept/, <folder>/journal.json while a change of the game is under way
// (see CDeployExecutor) and <folder>/ledger.lock, which CDeployLedger::Lock
// holds while anything changes the game's ImagePacks2 (deploy, remove, clear,
// repair, update), so that the window and the command line never change the
// game or the ledger at once.
//
// The ledger is trusted only for what the program writes into it: each record
// names the game's ImagePacks2 as realpath gives it, plain NPK file names, and
// kept files by their SHA-256; every patch's file has its layer in exactly one
// stack and every layer belongs to a patch's file. Anything else makes the
// whole ledger damaged. A ledger of the first format (one owner per file, the
// replaced file beside it) is read and upgraded: Load says so, and Save then
// keeps a copy of the old text as ledger.json.format1 before it replaces it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct DeployedFile {
    std::string name;  // the file name in ImagePacks2 (UTF-8)
    uint64_t size = 0;
    std::string sha256;  // of what the patch places
};

struct DeployedPatch {
    int32_t toolId = 0;
    std::string package;  // the package (and output folder) name, UTF-8
    std::string title;    // the catalogue's name of the patch, UTF-8; may be empty
    std::string version;  // the catalogue's version; empty: unknown
    bool forceUpdate = false;
    bool pinned = false;  // left at its version by an update of every patch
    std::filesystem::path imagePacks;
    std::filesystem::path source;  // the output folder its files came from; may be empty
    std::vector<DeployedFile> files;
    std::string previousVersion;  // before the last update or rollback
    std::vector<DeployedFile> previousFiles;  // empty: nothing to roll back to

    const DeployedFile* File(const std::string& name) const;
};

struct FileStack {
    std::string name;  // as the file is named in ImagePacks2
    std::string gameSha256;  // the game's own file under the layers; empty: none
    uint64_t gameSize = 0;
    std::vector<int32_t> layers;  // tool ids, bottom first; never empty
};

class CDeployLedger {
public:
    explicit CDeployLedger(std::filesystem::path folder);

    // Reads the ledger. A missing ledger is empty; an unreadable or damaged one
    // gives false with the reason (and the record at fault) in `error` and
    // leaves the ledger empty. Every record's folder must be `gamePacks` (the
    // current game's ImagePacks2) once both are resolved through realpath; with
    // no `gamePacks` (the game is not known) every record must name one same
    // folder called ImagePacks2, as realpath gives it.
    bool Load(std::string& error, const std::filesystem::path& gamePacks = {});
    // As Load, from a ledger's text (the journal carries one).
    bool LoadText(const std::string& text, std::string& error, const std::filesystem::path& gamePacks = {});
    // Writes it whole or not at all (after the copy of an upgraded ledger).
    // False when it could not be written.
    bool Save();
    std::string Text() const;
    // The ledger read was of the first format and is not saved in this one yet.
    bool Upgraded() const { return m_upgraded; }

    std::filesystem::path Folder() const { return m_folder; }
    std::filesystem::path File() const { return m_folder / "ledger.json"; }
    std::filesystem::path KeptFile(const std::string& sha256) const { return m_folder / "kept" / sha256; }
    // Removes kept files that no record needs any more (and a crash's leftovers there).
    void DropUnusedKeptFiles() const;
    // Every SHA-256 a record needs kept: layers, game files, previous versions.
    std::vector<std::string> NeededBytes() const;

    const std::vector<DeployedPatch>& Patches() const { return m_patches; }
    const std::vector<FileStack>& Stacks() const { return m_stacks; }
    const DeployedPatch* FindPatch(int32_t toolId) const;
    // The stack of the file `name` in ImagePacks2, letter case aside, or null.
    const FileStack* FindStack(const std::string& name) const;
    // What the game should hold under `name`: the top layer's SHA-256, else the
    // game's own file's; empty when nothing (also for a name no stack has).
    std::string GameBytes(const std::string& name) const;
    // The patch over `toolId`'s layer of `name` (0: it is on top or has none).
    int32_t CoveredBy(int32_t toolId, const std::string& name) const;
    // The patches under `toolId` in the stacks of its files, each once, in order.
    std::vector<int32_t> Covering(int32_t toolId) const;
    // The patches over `toolId` in the stacks of its files, each once.
    std::vector<int32_t> CoveredByAny(int32_t toolId) const;

    // Records the patch's details (all but its files), adding it when new.
    void SetPatch(const DeployedPatch& details);
    // The patch's `file` goes on top of its stack (made, with the game's file
    // `gameSha256` below, when the name has none); a layer the patch had there
    // before moves up with the new bytes. The patch must be recorded.
    void PlaceLayer(int32_t toolId, const DeployedFile& file, const std::string& gameSha256, uint64_t gameSize);
    // The patch's layer of `name` takes new bytes where it stands.
    void ReplaceLayer(int32_t toolId, const DeployedFile& file);
    // Drops the patch's layer of `name`; the stack goes with its last layer,
    // the patch with its last file.
    void DropLayer(int32_t toolId, const std::string& name);
    // Moves the patch's layer of `name` to the top of its stack.
    void RaiseLayer(int32_t toolId, const std::string& name);
    // The game holds a newer file of its own under `name`: it goes to the bottom.
    void AdoptGameFile(const std::string& name, const std::string& sha256, uint64_t size);
    // The file is gone from the game (the clear action): its stack and every
    // patch's file of that name go.
    void ForgetFile(const std::string& name);
    void SetPinned(int32_t toolId, bool pinned);
    // Swaps the patch's files and version with the previous ones (rollback).
    void SwapPrevious(int32_t toolId);
    // Keeps the patch's current files and version as the previous ones (update).
    void KeepAsPrevious(int32_t toolId);

    // Holds the lock of the ledger and the game folder for its lifetime
    // (blocking until it is free). Not reentrant: one holder per process at a time.
    class Lock {
    public:
        explicit Lock(const std::filesystem::path& folder);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        // False when the lock file could not be opened or locked.
        bool Held() const { return m_fd >= 0; }
        // "cannot lock <folder>/ledger.lock", for refusals.
        std::string Failure() const { return m_failure; }

    private:
        std::string m_failure;
        int m_fd = -1;
    };

private:
    DeployedPatch* Patch(int32_t toolId);
    FileStack* Stack(const std::string& name);
    void DropEmpty();
    std::string Parse(const std::string& text, const std::filesystem::path& gamePacks);
    std::string ParseFormat1(const void* patches, const std::filesystem::path& gamePacks);
    std::string CheckStacks() const;

    std::filesystem::path m_folder;
    std::vector<DeployedPatch> m_patches;
    std::vector<FileStack> m_stacks;
    bool m_upgraded = false;
    std::string m_format1Text;
};

// Letter case folded as the game under Wine folds it (ASCII).
std::string FoldedName(std::string name);

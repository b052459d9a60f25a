#pragma once
// The record of what the program placed in the game: per patch (tool id and the
// ImagePacks2 folder it went into) the package's name and version and, per file,
// its name, size and SHA-256 and the SHA-256 of the file it replaced, whose copy
// is kept aside in kept/<sha256> so that it can be put back.
//
// Files: <folder>/ledger.json (JSON, replaced atomically on every save),
// <folder>/kept/ and <folder>/ledger.lock, which CDeployLedger::Lock holds while
// anything changes the game's ImagePacks2 (deploy, remove, clear), so that the
// window and the command line never change the game or the ledger at once.
//
// The ledger is trusted only for what the program writes into it: each record
// names the game's ImagePacks2 as realpath gives it, plain NPK file names, and
// kept files by their SHA-256. Anything else makes the whole ledger damaged.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct DeployedFile {
    std::string name;            // the file name in ImagePacks2 (UTF-8)
    uint64_t size = 0;
    std::string sha256;          // of what was placed
    std::string replacedSha256;  // of the file it replaced (kept aside); empty: none
    std::string beforeSha256;    // while a deploy runs: what was there before it; empty: nothing
};

struct DeployedPatch {
    enum class State { Deployed, Deploying, Removing };
    int32_t toolId = 0;
    std::string package;  // UTF-8
    std::string version;
    std::filesystem::path imagePacks;
    State state = State::Deployed;
    std::vector<DeployedFile> files;
};

class CDeployLedger {
public:
    explicit CDeployLedger(std::filesystem::path folder);

    // Reads the ledger. A missing ledger is empty; an unreadable or damaged one
    // gives false with the reason (and the record at fault) in `error` and
    // leaves m_patches empty. Every record's folder must be `gamePacks` (the
    // current game's ImagePacks2) once both are resolved through realpath; with
    // no `gamePacks` (the game is not known) every record must name one same
    // folder called ImagePacks2, as realpath gives it.
    bool Load(std::string& error, const std::filesystem::path& gamePacks = {});
    // Writes it whole or not at all. False when it could not be written.
    bool Save() const;

    std::filesystem::path File() const { return m_folder / "ledger.json"; }
    std::filesystem::path KeptFile(const std::string& sha256) const { return m_folder / "kept" / sha256; }
    // Removes kept files that no record needs any more (and a crash's leftovers there).
    void DropUnusedKeptFiles() const;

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

    std::vector<DeployedPatch> m_patches;

private:
    // Fills m_patches from the ledger's text; empty, or what makes it damaged.
    std::string Parse(const std::string& text, const std::filesystem::path& gamePacks);

    std::filesystem::path m_folder;
};

#pragma once
// The local package store (one folder per package below the store folder) and
// the delivery of a package's NPK files into its output folder.
//
// Nothing half-made is ever delivered or reused: an archive is extracted into a
// hidden folder beside the package's place and swapped into place only when
// every entry came out whole (CRC and size checked); each NPK file reaches the
// output folder under a hidden name first and is renamed into place. An NPK
// file is written once: the output folder gets a hard link to the store's file
// where both share a file system, a copy elsewhere. (A new version of the
// package is a new file in the store, so the link never changes under a player.) The
// extraction keeps the package limits of the settings (see ExtractPackage),
// and an NPK copy needs room for its bytes plus the reserve before it starts;
// a failed package leaves the store and the output folder as they were. The
// catalogue's version is recorded in the package folder, and a package counts
// as present only with its marker and the version the catalogue names. All work
// on one package holds its PackageFolderLock, so two processes never touch the
// same package at once; leftovers of a process that died are removed then.
//
// Runs on any thread; it touches no shared state but the file system.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/ZipStreamFollower.h"

#include "catalogue/PluginInfo.h"

struct PackageOutcome {
    enum Kind { kDelivered, kFailed, kNeedsDownload };
    Kind kind = kFailed;
    std::string cause;  // for kFailed: "damaged archive", "no space left", ...
};

class CPackageStore {
public:
    // Both folders end with "/" (the state store's m_strModDir, m_strDnfModDir).
    CPackageStore(std::u16string storeDir, std::u16string outputDir);

    // The package's marker exists and its recorded version is the catalogue's.
    bool IsPresent(const PluginInfo& plugin) const;
    // A fresh hidden path in the store folder for the package's archive.
    std::u16string NewArchivePath(const std::string& name) const;
    // A fresh hidden path in the store folder where the package is unpacked
    // while it downloads (a ZipStreamFollower's folder).
    std::u16string NewStagingPath(const std::string& name) const;
    // With an archive: extracts it into place (the archive is deleted whatever
    // the outcome), then delivers. Without one: delivers the present package,
    // or answers kNeedsDownload when it is not (or no longer) present.
    //
    // With a follower that unpacked the archive while it downloaded, its folder
    // takes the place of the extraction only when the archive's central
    // directory confirms every streamed entry (ConfirmStreamedEntries) and the
    // whole package passes the survey of a normal extraction under the same
    // limits; otherwise the folder goes and the archive is extracted as without one.
    PackageOutcome Deliver(const PluginInfo& plugin, const std::u16string& archive,
                           const std::shared_ptr<ZipStreamFollower>& follower = nullptr) const;
    // Packages this process delivered from a follower's folder (for tests and benchmarks).
    static uint64_t StreamedDeliveries();

    static constexpr char16_t kMarkerFile[] = u"/Replace_Tool/KZReplaceTool.exe";
    static constexpr char16_t kNpkFolder[] = u"/Replace_Tool/Replace_Files/";
    static constexpr char kVersionFile[] = ".kz-version";

private:
    std::u16string PackageDir(const std::u16string& wideName) const { return m_storeDir + wideName; }
    std::u16string HiddenSibling(const std::u16string& wideName, const char16_t* kind) const;
    void RemoveLeftovers(const std::u16string& wideName) const;
    PackageOutcome ExtractIntoPlace(const PluginInfo& plugin, const std::u16string& wideName,
                                    const std::u16string& archive,
                                    const std::shared_ptr<ZipStreamFollower>& follower) const;
    // The follower's folder when the archive confirms it, else empty (the folder is gone then).
    static std::u16string TakeStreamed(const PluginInfo& plugin, const std::u16string& archive,
                                       const std::shared_ptr<ZipStreamFollower>& follower,
                                       const ExtractLimits& limits);
    PackageOutcome CopyNpkFiles(const std::u16string& wideName) const;
    static PackageOutcome ReplaceOutputFiles(const std::vector<std::filesystem::path>& npkFiles,
                                             const std::filesystem::path& target);

    std::u16string m_storeDir;
    std::u16string m_outputDir;
};

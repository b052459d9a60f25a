#pragma once
// Unpacks a zip package while its download still writes it: a thread of its
// own reads the local headers in order as their bytes reach the disk
// (ZipLocalReader over a GrowingFile) and writes each entry below a staging
// folder, under the same package policy as a whole extraction (Survey, the
// name check, room for the entry's declared size, then every byte counted).
// The room asked for also holds the bytes the download has yet to write, so
// that unpacking early never makes the download itself run out of disk (a
// download of unknown length is not followed).
// The download never waits for it. Anything it cannot follow or refuses (an
// entry whose sizes come after its data, a password, an unreadable method, a
// limit, a damaged entry, a package that is not a zip) makes it give up
// quietly: the staging folder goes and the whole extraction decides later.
// It gives up as well when told (a retry of the download, a failure, a
// stopping engine). What it streamed is only a proposal: the central
// directory of the finished archive must confirm every entry (see
// CPackageStore) before the folder is used.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/ExtractResult.h"
#include "archive/GrowingFile.h"
#include "archive/ZipCentralDirectory.h"

// One entry as its local header gave it, its name decoded.
struct StreamedEntry {
    ZipRecord record;  // localOffset from the start of the file
    std::u16string name;
};

struct StreamedPackage {
    bool complete = false;  // every local entry came out whole, up to the central directory
    std::u16string folder;
    ExtractLimits limits;
    std::vector<StreamedEntry> entries;
};

class ZipStreamFollower {
public:
    // `folder` is made when the thread starts; the limits are those it holds the package to.
    ZipStreamFollower(std::u16string folder, const ExtractLimits& limits);
    // Gives up and waits for the thread; a folder not handed over goes.
    ~ZipStreamFollower();
    ZipStreamFollower(const ZipStreamFollower&) = delete;
    ZipStreamFollower& operator=(const ZipStreamFollower&) = delete;

    // A download smaller than this is not followed: it reaches the disk in one
    // piece at its end (the download writes through a buffer of this size), so
    // unpacking it early would gain nothing over the whole extraction.
    static constexpr uint64_t kSmallestFollowed = uint64_t{1} << 20;

    // Follows the file being written at `growingPath`, which takes the name
    // `finalPath` when the download is done. Once; not after GiveUp.
    void Start(const std::string& growingPath, const std::string& finalPath);
    // The download wrote more bytes; `expectedBytes`: the whole file's, 0 when
    // unknown. The thread starts at the first one that announces at least
    // kSmallestFollowed bytes.
    void Grew(uint64_t expectedBytes);
    // The download succeeded: the whole file is there.
    void DownloadEnded();
    // Stops following for good; the staging folder goes.
    void GiveUp();

    // Waits for the thread. When `complete`, the folder holds every entry and
    // is the caller's from now on; otherwise it is gone. Once.
    StreamedPackage Finish();

private:
    void Run();
    bool Follow();
    // Room for the entry and the rest of the download.
    bool HasRoomFor(uint64_t entryBytes) const;
    void Join();
    void DropFolder() const;

    const std::u16string m_folder;
    const ExtractLimits m_limits;
    std::mutex m_lock;  // guards the members below and the calls on m_source
    std::string m_growingPath, m_finalPath;  // set by Start
    bool m_started = false;
    std::unique_ptr<GrowingFile> m_source;  // made when the thread starts
    std::thread m_thread;
    bool m_gaveUp = false;
    bool m_handedOver = false;
    // Written by the thread only, read after it was joined.
    bool m_complete = false;
    std::vector<StreamedEntry> m_entries;
};

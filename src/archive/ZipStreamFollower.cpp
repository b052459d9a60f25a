/*
 * Unpacks a zip into a folder on a worker thread while the file is still downloading. Start only
 * notes the paths; the first Grew with a large enough size creates the source and the thread,
 * which runs Follow. Finish waits for the worker and hands over the folder with its entries, or
 * removes the folder. m_lock guards the calls from outside, but the worker writes m_complete and
 * m_entries without it, so they may be read only after Join.
 */
#include "archive/ZipStreamFollower.h"

#include <filesystem>
#include <system_error>

#include "archive/EntryFileWriter.h"
#include "archive/ExtractEntry.h"
#include "archive/PackagePolicy.h"
#include "archive/ZipLocalReader.h"
#include "platform/FreeSpace.h"
#include "platform/TextCodec.h"

namespace {

constexpr size_t kChunkBytes = 256 * 1024;

std::filesystem::path Native(const std::u16string& path) {
    return std::filesystem::path(platform::WideToUtf8(path));
}

}  // namespace

ZipStreamFollower::ZipStreamFollower(std::u16string folder, const ExtractLimits& limits)
    : m_folder(std::move(folder)), m_limits(limits) {}

// The order matters: GiveUp cancels the source so that the worker can stop, and only after Join is
// nobody writing into the folder that is then removed.
ZipStreamFollower::~ZipStreamFollower() {
    GiveUp();
    Join();
    if (!m_handedOver) DropFolder();
}

void ZipStreamFollower::Start(const std::string& growingPath, const std::string& finalPath) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_started) return;
    m_started = true;
    m_growingPath = growingPath;
    m_finalPath = finalPath;
}

void ZipStreamFollower::Grew(uint64_t expectedBytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    // At most one worker is ever started, as m_source stays set. The source must exist before the
    // thread, because Follow dereferences it at once and without the lock.
    if (!m_source && m_started && !m_gaveUp && expectedBytes >= kSmallestFollowed) {
        m_source = std::make_unique<GrowingFile>(m_growingPath, m_finalPath);
        m_thread = std::thread(&ZipStreamFollower::Run, this);
    }
    if (m_source) m_source->Grew(expectedBytes);
}

void ZipStreamFollower::DownloadEnded() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_source) m_source->Ended();
}

void ZipStreamFollower::GiveUp() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_gaveUp = true;
    if (m_source) m_source->Cancel();
}

// The thread is taken out under the lock but joined outside it, so that GiveUp, Grew and
// DownloadEnded can still reach the source while the worker runs. A second call finds no thread
// and returns.
void ZipStreamFollower::Join() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        thread.swap(m_thread);
    }
    if (thread.joinable()) thread.join();
}

void ZipStreamFollower::DropFolder() const {
    std::error_code ignored;
    std::filesystem::remove_all(Native(m_folder), ignored);
}

StreamedPackage ZipStreamFollower::Finish() {
    Join();
    StreamedPackage package;
    package.folder = m_folder;
    package.limits = m_limits;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_handedOver) return package;  // asked before
    // Also covers a follower that never started a worker, and a GiveUp that came after the worker
    // had completed.
    if (!m_complete || m_gaveUp) {
        DropFolder();
        return package;
    }
    // From here on the destructor leaves the folder alone.
    m_handedOver = true;
    package.complete = true;
    package.entries = std::move(m_entries);
    return package;
}

void ZipStreamFollower::Run() {
    m_complete = Follow();
    if (!m_complete) DropFolder();  // at once: its bytes may be many
}

bool ZipStreamFollower::HasRoomFor(uint64_t entryBytes) const {
    const uint64_t toCome = m_source->BytesToCome();
    // The rest of the download needs room as well: an entry of 300 MB with 500 MB still to come
    // asks for 800 MB.
    if (toCome > UINT64_MAX - entryBytes) return false;  // a download of unknown length
    std::string noRoom;
    return platform::HasFreeSpace(Native(m_folder), entryBytes + toCome, noRoom);
}

bool ZipStreamFollower::Follow() {
    ZipLocalReader reader(*m_source);
    PackagePolicy policy(m_limits, 0);  // zip entries carry their compressed size: no archive size is needed
    EntryFileWriter writer(m_folder);
    std::vector<char> buffer(kChunkBytes);
    ArchiveEntry entry;
    while (reader.Next(entry)) {
        // The policy judges the entry before any of its content is decoded or written.
        if (policy.Survey(entry).failure != ExtractFailure::kNone) return false;
        if (entry.kind == ArchiveEntry::Kind::kFile && !HasRoomFor(entry.size.value_or(0))) return false;
        if (ExtractEntry(reader, entry, writer, policy, buffer) != ExtractFailure::kNone)
            return false;
        // The record is stored now because the next call of Next replaces it. Entries gathered
        // before a failure are not handed over, since m_complete stays false.
        m_entries.push_back(StreamedEntry{reader.Record(), entry.name});
    }
    // The central directory's signature ends a whole run; anything else is no package to follow.
    return reader.Error().code == ArchiveErrorCode::kNone && !m_entries.empty();
}

#include "download/CPackageStore.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "archive/ConfirmStreamedEntries.h"
#include "download/ExtractZip.h"
#include "download/PackageFolderLock.h"
#include "platform/DebugOutput.h"
#include "platform/FileExists.h"
#include "platform/FreeSpace.h"
#include "platform/IsNpkFileName.h"
#include "platform/NativePath.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace {

// Hidden names beside a package: "." + name + ".kz-" + kind + "-" + pid + "-" + n.
constexpr char16_t kHiddenTag[] = u".kz-";
constexpr char kPartPrefix[] = ".kz-part-";

std::atomic<unsigned> g_sequence{0};
std::atomic<uint64_t> g_streamedDeliveries{0};

// Process 812 gets "812-1", then "812-2": the id separates processes, the atomic counter separates
// threads and calls within one.
std::u16string Unique() {
    return platform::Utf8ToWide(std::to_string(::getpid()) + "-" + std::to_string(++g_sequence));
}

// An exhausted quota is told like a full disk, since the user meets the same limit; other codes
// get the caller's wording.
std::string CauseOf(const std::error_code& ec, const char* otherwise) {
    return ec == std::errc::no_space_on_device || ec.value() == EDQUOT ? "no space left" : otherwise;
}

// A file that cannot be opened gives nullopt, an empty one an empty string; IsPresent treats the
// two alike.
std::optional<std::string> RecordedVersion(const fs::path& packageDir) {
    std::ifstream in(packageDir / CPackageStore::kVersionFile, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Written into the fresh folder before it is swapped into place: the swap makes
// it whole or absent, so a plain write does (and costs no flush per package).
bool WriteVersion(const fs::path& packageDir, const std::string& version) {
    const fs::path file = packageDir / CPackageStore::kVersionFile;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, version.data(), version.size()) == static_cast<ssize_t>(version.size());
    if (::close(fd) != 0) ok = false;
    return ok;
}

// The process id in a leftover's name ("...-<pid>-<n>"), or 0.
pid_t OwnerOf(const std::string& name) {
    // Searching from the end keeps dashes in the package name harmless: in ".a-b.kz-new-812-3" the
    // last dash stands before 3 and the one before it ahead of 812, which gives 812.
    size_t last = name.rfind('-');
    if (last == std::string::npos || last == 0) return 0;
    size_t first = name.rfind('-', last - 1);
    if (first == std::string::npos) return 0;
    try {
        // stol throws on text without a leading number and on overflow; both end as 0.
        return static_cast<pid_t>(std::stol(name.substr(first + 1, last - first - 1)));
    } catch (...) {
        return 0;
    }
}

// A plain byte copy, so that a full disk is told as ENOSPC.
std::error_code CopyFileBytes(const fs::path& from, const fs::path& to) {
    // Reads errno when called, so it has to run before another system call, such as close, can
    // overwrite the value.
    auto error = [] { return std::error_code(errno, std::generic_category()); };
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return error();
    // O_NOFOLLOW makes the open fail on a symbolic link at the target name instead of writing
    // through it.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) {
        std::error_code ec = error();
        ::close(in);
        return ec;
    }
    std::vector<char> buffer(1 << 20);
    std::error_code ec;
    for (;;) {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ec = error();
        if (got <= 0) break;
        // write may take only a part: of 1000 bytes read, a first write of 600 leaves 400 to go
        // from offset 600.
        for (ssize_t done = 0; done < got && !ec;) {
            ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            // A write that takes nothing without an error counts as a full disk; otherwise the
            // loop would never advance.
            if (put <= 0) ec = put < 0 ? error() : std::make_error_code(std::errc::no_space_on_device);
            else done += put;
        }
        if (ec) break;
    }
    ::close(in);
    // Some file systems report a failed write only at close, so its result counts too, unless an
    // earlier error already names the cause.
    if (::close(out) != 0 && !ec) ec = error();
    return ec;
}

// The store's file itself under a second name when the folders share a file
// system (its bytes are written once), else a byte copy.
std::error_code LinkOrCopy(const fs::path& from, const fs::path& to) {
    if (::link(from.c_str(), to.c_str()) == 0) return {};
    return CopyFileBytes(from, to);
}

// Whether a link from `from` can reach `folder`: the same file system.
bool SameFileSystem(const fs::path& from, const fs::path& folder) {
    struct stat source{}, target{};
    return ::stat(from.c_str(), &source) == 0 && ::stat(folder.c_str(), &target) == 0 && source.st_dev == target.st_dev;
}

// Signal 0 delivers nothing and only tests for the process; EPERM means it exists under another
// user. Zero and negative ids address process groups, hence the first test.
bool IsAlive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// Moves `fresh` into `target`'s place at once: a reader sees the old folder or the new one.
bool SwapIntoPlace(const fs::path& fresh, const fs::path& target) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder is removed as a link below and
    // its destination stays untouched.
    if (fs::is_directory(fs::symlink_status(target, ec))) {
        // A plain rename cannot replace a folder that has content, so the two names are exchanged.
        // If that fails, both folders are still where they were and the caller removes the fresh
        // one.
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) return false;
        fs::remove_all(fresh, ec);  // now the old package
        return true;
    }
    fs::remove(target, ec);  // a file or a link in the folder's place
    return ::rename(fresh.c_str(), target.c_str()) == 0;
}

}  // namespace

CPackageStore::CPackageStore(std::u16string storeDir, std::u16string outputDir)
    : m_storeDir(std::move(storeDir)), m_outputDir(std::move(outputDir)) {}

bool CPackageStore::IsPresent(const PluginInfo& plugin) const {
    const std::u16string packageDir = PackageDir(platform::AnsiToWide(plugin.name));
    // The marker comes first: without it the package is absent whatever version is recorded.
    if (!FileExists(packageDir + kMarkerFile)) return false;
    // No recorded version equals the empty version; any difference fetches again.
    return RecordedVersion(NativePath(packageDir)).value_or(std::string()) == plugin.version;
}

// For the package "Foo" and the kind "new" this gives ".Foo.kz-new-812-3" in the store folder. As
// a sibling of the package folder it can be renamed into place, and RemoveLeftovers finds it by
// its prefix.
std::u16string CPackageStore::HiddenSibling(const std::u16string& wideName, const char16_t* kind) const {
    return m_storeDir + u"." + wideName + kHiddenTag + kind + u"-" + Unique();
}

std::u16string CPackageStore::NewArchivePath(const std::string& name) const {
    return HiddenSibling(platform::AnsiToWide(name), u"dl") + u".zip";
}

std::u16string CPackageStore::NewStagingPath(const std::string& name) const {
    return HiddenSibling(platform::AnsiToWide(name), u"unpack");
}

uint64_t CPackageStore::StreamedDeliveries() { return g_streamedDeliveries; }

void CPackageStore::RemoveLeftovers(const std::u16string& wideName) const {
    const std::string prefix = platform::WideToUtf8(u"." + wideName + kHiddenTag);
    std::error_code ec;
    for (fs::directory_iterator it(NativePath(m_storeDir), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        // The lock file shares the prefix but is in use by the running Deliver, so it is spared.
        if (name.compare(0, prefix.size(), prefix) != 0 || name == prefix + "lock") continue;
        pid_t owner = OwnerOf(name.size() > 4 && name.ends_with(".zip") ? name.substr(0, name.size() - 4) : name);
        // This process may have another archive of the package downloading or waiting for the
        // worker, and so may another live process. A name without a readable id gives 0, which
        // IsAlive rejects, so that entry is removed.
        if (owner == ::getpid() || IsAlive(owner)) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

PackageOutcome CPackageStore::Deliver(const PluginInfo& plugin, const std::u16string& archive,
                                      const std::shared_ptr<ZipStreamFollower>& follower) const {
    const std::u16string wideName = platform::AnsiToWide(plugin.name);
    PackageFolderLock lock(NativePath(m_storeDir + u"." + wideName + kHiddenTag + u"lock"));
    RemoveLeftovers(wideName);
    if (!archive.empty()) {
        PackageOutcome extracted = ExtractIntoPlace(plugin, wideName, archive, follower);
        std::error_code ignored;
        fs::remove(NativePath(archive), ignored);
        if (extracted.kind != PackageOutcome::kDelivered) return extracted;
    } else if (!IsPresent(plugin)) {
        return PackageOutcome{PackageOutcome::kNeedsDownload, {}};
    }
    return CopyNpkFiles(wideName);
}

PackageOutcome CPackageStore::ExtractIntoPlace(const PluginInfo& plugin, const std::u16string& wideName,
                                               const std::u16string& archive,
                                               const std::shared_ptr<ZipStreamFollower>& follower) const {
    const ExtractLimits limits = ExtractLimits::FromSettings();
    std::u16string fresh = TakeStreamed(plugin, archive, follower, limits);
    ExtractResult extracted;
    if (fresh.empty()) {
        fresh = HiddenSibling(wideName, u"new");
        extracted = ExtractPackage(archive, fresh, limits);
    }
    std::error_code ignored;
    if (extracted.failure != ExtractFailure::kNone) {
        fs::remove_all(NativePath(fresh), ignored);
        return PackageOutcome{PackageOutcome::kFailed, extracted.cause};
    }
    const fs::path freshPath = NativePath(fresh);
    if (!WriteVersion(freshPath, plugin.version) || !SwapIntoPlace(freshPath, NativePath(PackageDir(wideName)))) {
        std::error_code ec(errno, std::generic_category());
        fs::remove_all(freshPath, ignored);
        return PackageOutcome{PackageOutcome::kFailed, CauseOf(ec, "cannot write the package")};
    }
    return PackageOutcome{PackageOutcome::kDelivered, {}};
}

std::u16string CPackageStore::TakeStreamed(const PluginInfo& plugin, const std::u16string& archive,
                                           const std::shared_ptr<ZipStreamFollower>& follower,
                                           const ExtractLimits& limits) {
    if (!follower) return {};
    // Normally done within milliseconds of the download's end.
    StreamedPackage streamed = follower->Finish();
    if (!streamed.complete) return {};
    const bool confirmed = streamed.limits == limits &&
                           ConfirmStreamedEntries(platform::WideToUtf8(archive), streamed.entries) &&
                           SurveyPackageFile(archive, limits).failure == ExtractFailure::kNone;
    if (!confirmed) {
        std::error_code ignored;
        fs::remove_all(NativePath(streamed.folder), ignored);
        return {};
    }
    ++g_streamedDeliveries;
    platform::OutputDebugStringA("package unpacked while it downloaded: " + plugin.name);
    return streamed.folder;
}

PackageOutcome CPackageStore::CopyNpkFiles(const std::u16string& wideName) const {
    std::vector<fs::path> npkFiles;
    uint64_t needBytes = 0;
    std::error_code ec;
    const fs::path source = NativePath(PackageDir(wideName) + kNpkFolder);
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code failed;
        if (!IsNpkFileName(it->path().filename().native()) || !it->is_regular_file(failed)) continue;
        npkFiles.push_back(it->path());
        needBytes += it->file_size(failed);
    }
    if (npkFiles.empty()) return PackageOutcome{PackageOutcome::kFailed, "no NPK files in the package"};
    const fs::path target = NativePath(m_outputDir + wideName + u"/");
    // Links cost no room; copies need their bytes.
    std::string noRoom;
    const bool linkable = SameFileSystem(source, NativePath(m_outputDir));
    if (!linkable && !platform::HasFreeSpace(target, needBytes, noRoom))
        return PackageOutcome{PackageOutcome::kFailed, noRoom};
    const bool madeTarget = ::mkdir(target.c_str(), 0755) == 0;
    PackageOutcome outcome = ReplaceOutputFiles(npkFiles, target);
    // A failed package leaves the output folder as it found it.
    if (outcome.kind != PackageOutcome::kDelivered && madeTarget) ::rmdir(target.c_str());
    return outcome;
}

PackageOutcome CPackageStore::ReplaceOutputFiles(const std::vector<fs::path>& npkFiles, const fs::path& target) {
    std::error_code ec;
    // Hidden copies of a process that died before its rename.
    for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (it->path().filename().native().starts_with(kPartPrefix)) fs::remove(it->path(), ignored);
    }
    // Every file is linked (or copied) under a hidden name first and renamed into
    // place only when all were: the output folder holds the old files or the new ones.
    std::vector<std::pair<fs::path, fs::path>> staged;  // hidden copy, final name
    auto dropStaged = [&] {
        std::error_code ignored;
        for (const auto& [partial, final] : staged) fs::remove(partial, ignored);
    };
    for (const fs::path& file : npkFiles) {
        const std::string name = file.filename().native();
        const fs::path partial = target / (kPartPrefix + platform::WideToUtf8(Unique()));
        staged.emplace_back(partial, target / name);
        std::error_code failed = LinkOrCopy(file, partial);
        if (failed) {
            dropStaged();
            std::string cause = CauseOf(failed, "cannot copy");
            if (cause == "cannot copy") cause += " " + name;
            return PackageOutcome{PackageOutcome::kFailed, cause};
        }
    }
    for (const auto& [partial, final] : staged) {
        std::error_code failed;
        fs::rename(partial, final, failed);
        if (failed) {
            dropStaged();
            return PackageOutcome{PackageOutcome::kFailed, "cannot copy " + final.filename().string()};
        }
        // A rename between two links of one file (another run delivered the
        // same store file) does nothing and leaves the hidden name behind.
        ::unlink(partial.c_str());
    }
    return PackageOutcome{PackageOutcome::kDelivered, {}};
}

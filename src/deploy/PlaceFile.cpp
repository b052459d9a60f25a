/*
 * Builds a temporary name beside the target, so that the final rename stays within one folder, and
 * leaves the copying to CopyFileAtomically.
 */
#include "deploy/PlaceFile.h"

#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/AtomicFile.h"

namespace {

constexpr char kTempPrefix[] = ".kzdeploy-";
constexpr char kTempSuffix[] = ".tmp";

}  // namespace

bool PlaceFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    // The process id separates running programs, the atomic counter the calls within one,
    // including those on different threads.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path temp =
        target.parent_path() /
        (kTempPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) + kTempSuffix);
    return platform::CopyFileAtomically(source, target, temp);
}

bool IsPlaceFileLeftover(const std::string& fileName) {
    const std::string suffix = kTempSuffix;
    // What stands between prefix and suffix is not checked, so leftovers of other processes match
    // too.
    return fileName.rfind(kTempPrefix, 0) == 0 && fileName.size() > suffix.size() &&
           fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) == 0;
}

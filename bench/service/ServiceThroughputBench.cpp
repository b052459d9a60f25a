// Requests per second the stand-in service answers on loopback, so that it is
// known never to limit the client benchmarks. Each catalogue figure is compared
// with a static page served the same way in the same run; the package download
// is compared with reading the same file from disk.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/CurlHandle.h"
#include "service/demo/DemoCatalogue.h"
#include "service/testing/RunningService.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRun = std::chrono::milliseconds(2000);

// libcurl takes the return value as the number of bytes consumed and aborts the transfer when it
// differs from what was offered, so this reports the full chunk. `bytes` is the pointer given as
// CURLOPT_WRITEDATA and must point to a live size_t.
size_t Discard(char*, size_t size, size_t count, void* bytes) {
    *static_cast<size_t*>(bytes) += size * count;
    return size * count;
}

struct Outcome {
    double perSecond = 0;
    long failures = 0;
};

// Repeats one request for kRun; `reuse` keeps one handle (and its connection),
// otherwise every request has its own handle, as the program does.
Outcome Measure(const std::string& url, const std::string* postBody, bool reuse) {
    Outcome outcome;
    // Counts failed requests too, so perSecond is the rate of attempts; Row prints the failures
    // beside it.
    long done = 0;
    size_t bytes = 0;
    platform::CurlHandle kept;
    const auto start = Clock::now();
    // The clock is checked only between requests, so the last one may end after kRun. The rate is
    // therefore taken from the measured time: 5000 requests in 2.01 s give about 2488 per second,
    // not 2500.
    while (Clock::now() - start < kRun) {
        std::optional<platform::CurlHandle> fresh;
        if (!reuse) fresh.emplace();
        // A new handle has no open connection to reuse, so without `reuse` both its creation and
        // the connect fall inside the timed loop.
        platform::CurlHandle& handle = reuse ? kept : *fresh;
        CURL* curl = handle.get();
        // The options are set on every pass in both modes, so that the two differ only in the
        // handle and its connection.
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        handle.ApplyTrustSettings();
        // Setting the body turns the request into a POST; with a null `postBody` it stays a GET.
        // libcurl keeps the pointer without copying the text, so the string must outlive the
        // transfer.
        if (postBody) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        long status = 0;
        // By default curl_easy_perform also succeeds on an HTTP error such as 404, so the status
        // is read separately. A request adds at most one failure, whichever test it fails.
        if (curl_easy_perform(curl) != CURLE_OK ||
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
            ++outcome.failures;
        ++done;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.perSecond = done / seconds;
    return outcome;
}

// Returns 0 when the transfer fails; `bytes` then holds whatever arrived before the failure.
double DownloadMegabytesPerSecond(const std::string& url, size_t& bytes) {
    platform::CurlHandle curl;
    bytes = 0;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl.ApplyTrustSettings();
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &bytes);
    const auto start = Clock::now();
    if (curl_easy_perform(curl.get()) != CURLE_OK) return 0;
    // A megabyte is 1048576 bytes here: 41943040 bytes in 0.5 s give 80.
    return bytes / 1048576.0 / std::chrono::duration<double>(Clock::now() - start).count();
}

double DiskMegabytesPerSecond(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    size_t bytes = 0;
    const auto start = Clock::now();
    // The read that meets the end of the file fails although it may have delivered bytes, so
    // gcount decides whether to go on. A file of 100000 bytes comes as 65536, then 34464 with a
    // failed stream, then 0, which ends the loop. A file that cannot be opened gives 0 at once.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
        bytes += static_cast<size_t>(in.gcount());
    return bytes / 1048576.0 / std::chrono::duration<double>(Clock::now() - start).count();
}

void Row(const char* name, const Outcome& outcome, const Outcome* reference) {
    std::printf("  %-40s %9.0f req/s", name, outcome.perSecond);
    // A null reference marks the row as one the others are compared with; a reference rate of 0
    // takes the same branch, which avoids dividing by zero.
    if (reference && reference->perSecond > 0)
        std::printf("   ratio to the static page %.2f", outcome.perSecond / reference->perSecond);
    else
        std::printf("   (reference)");
    if (outcome.failures) std::printf("   %ld FAILED", outcome.failures);
    std::printf("\n");
}

}  // namespace

int main() {
    service::testing::RunningServiceOptions options;
    options.largePackageMb = 40;
    service::testing::RunningService svc(options);
    if (!svc.Start()) {
        std::fprintf(stderr, "service_bench: %s\n", svc.error().c_str());
        return 1;
    }
    platform::Settings::Set(svc.Settings());
    const std::string page = svc.catalogueUrl() + "/pages/group.html";
    const std::string list = svc.catalogueUrl() + "/front/toolInfo/list";
    const std::string paged = "gameId=1&isPage=true&pageSize=8&page=3&tagId=42";
    const std::string search = "gameId=1&isPage=true&pageSize=8&page=1&toolName=鬼剑士";
    // Without isPage=true the service leaves out paging and sends all tools of the game.
    const std::string whole = "gameId=1";

    std::printf("service_bench: one client on loopback, %lld ms per row\n",
                static_cast<long long>(kRun.count()));
    const Outcome pageKept = Measure(page, nullptr, true);
    Row("static page, kept connection", pageKept, nullptr);
    Row("paged tool list, kept connection", Measure(list, &paged, true), &pageKept);
    Row("name search, kept connection", Measure(list, &search, true), &pageKept);
    Row("whole tool list, kept connection", Measure(list, &whole, true), &pageKept);
    // The second group needs its own reference: measured against pageKept, its ratio would also
    // contain the cost of connecting.
    const Outcome pageFresh = Measure(page, nullptr, false);
    Row("static page, new connection each", pageFresh, nullptr);
    Row("paged tool list, new connection each", Measure(list, &paged, false), &pageFresh);

    size_t bytes = 0;
    const double download = DownloadMegabytesPerSecond(
        svc.catalogueUrl() + "/files/packages/kz_" + std::to_string(service::kLargeToolId) + ".zip", bytes);
    const double disk = DiskMegabytesPerSecond(svc.dataDir() / "files" / "packages" /
                                               ("kz_" + std::to_string(service::kLargeToolId) + ".zip"));
    // A disk rate of 0 prints a ratio of 0.00 instead of dividing by it.
    std::printf("  %-40s %9.1f MB/s   (%.1f MB; disk read %.1f MB/s, ratio %.2f)\n", "large package download",
                download, bytes / 1048576.0, disk, disk > 0 ? download / disk : 0.0);
    return 0;
}

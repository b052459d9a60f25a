#include "catalogue/DownloadToFile.h"

#include <unistd.h>

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

#include "catalogue/TransferFacts.h"
#include "outcome/OutcomeWords.h"
#include "platform/AnswerLatency.h"
#include "platform/CurlHandle.h"
#include "platform/RedactUrl.h"

namespace {

constexpr char kUserAgent[] =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_9_0) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/32.0.1664.3 Safari/537.36";

using Clock = std::chrono::steady_clock;

struct Target {
    CURL* curl = nullptr;
    FILE* file = nullptr;
    int writeErrno = 0;
    IDownloadProgressSink* sink = nullptr;
    curl_off_t resumedFrom = 0;  // bytes in the file before this attempt
    bool decided = false;        // the answer's status was looked at
    uint64_t limit = 0;          // bound on the file's bytes; 0: none
    uint64_t fileBytes = 0;      // bytes the file holds now
    bool tooLarge = false;
    long stallSeconds = 0;
    curl_off_t lastNow = 0;      // bytes received at the last progress call
    Clock::time_point lastByteAt = Clock::now();
    bool stalled = false;
    bool htmlPage = false;       // a web page came where a file was asked for
    std::string validator;       // the answer's ETag, else its Last-Modified
    std::filesystem::path validatorFile;
};

std::filesystem::path PartialPath(const std::filesystem::path& path) {
    std::filesystem::path partial = path;
    partial += ".part";
    return partial;
}

// Beside the partial file: what the server called the version it began to
// send, so that a resumed request asks for the rest of that version only.
std::filesystem::path ValidatorPath(const std::filesystem::path& partial) {
    std::filesystem::path file = partial;
    file += ".validator";
    return file;
}

std::string ReadValidator(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

void KeepValidator(const Target& target) {
    std::error_code ignored;
    if (target.validator.empty()) {
        std::filesystem::remove(target.validatorFile, ignored);
        return;
    }
    std::ofstream out(target.validatorFile, std::ios::trunc);
    out << target.validator << '\n';
}

bool IsSuccessStatus(long status) { return status >= 200 && status < 300; }

bool HeaderIs(const std::string& line, const char* name) {
    const size_t length = std::strlen(name);
    if (line.size() <= length || line[length] != ':') return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
    return true;
}

std::string HeaderValue(const std::string& line) {
    size_t start = line.find(':') + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    size_t end = line.size();
    while (end > start && (line[end - 1] == '\r' || line[end - 1] == '\n' || line[end - 1] == ' ')) --end;
    return line.substr(start, end - start);
}

// The validator of the last answer: a strong ETag wins over Last-Modified.
size_t ReadHeader(char* data, size_t size, size_t count, void* userdata) {
    auto* target = static_cast<Target*>(userdata);
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        target->validator.clear();
    } else if (HeaderIs(line, "etag")) {
        const std::string tag = HeaderValue(line);
        if (tag.rfind("W/", 0) != 0) target->validator = tag;
    } else if (HeaderIs(line, "last-modified") && target->validator.empty()) {
        target->validator = HeaderValue(line);
    }
    return size * count;
}

bool IsHtml(CURL* curl) {
    const char* type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK || !type) return false;
    return strncasecmp(type, "text/html", 9) == 0;
}

// True when the answer's announced length takes the file past the limit.
bool AnnouncedTooLarge(const Target& target) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(target.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        return false;
    return target.limit && target.fileBytes + static_cast<uint64_t>(length) > target.limit;
}

// At the first byte of the answer: a 206 continues the file, any other 2xx
// starts it over. False for an error page, which must not become the file,
// and for an answer whose length is over the limit.
bool DecideOnStatus(Target& target) {
    long status = 0;
    curl_easy_getinfo(target.curl, CURLINFO_RESPONSE_CODE, &status);
    if (!IsSuccessStatus(status)) return false;
    if (IsHtml(target.curl)) {
        target.htmlPage = true;
        return false;
    }
    if (target.resumedFrom > 0 && status != 206) {
        target.resumedFrom = 0;
        target.fileBytes = 0;
        if (std::fflush(target.file) != 0 || ::ftruncate(::fileno(target.file), 0) != 0) return false;
        std::rewind(target.file);
    }
    if (AnnouncedTooLarge(target)) {
        target.tooLarge = true;
        return false;
    }
    // A new start names its version; a continued one keeps the version it continues.
    if (target.resumedFrom == 0) KeepValidator(target);
    target.decided = true;
    return true;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* userdata) {
    auto* target = static_cast<Target*>(userdata);
    if (!target->decided && !DecideOnStatus(*target)) return 0;
    const size_t bytes = size * count;
    // Refused whole: the file never holds more than the limit.
    if (target->limit && target->fileBytes + bytes > target->limit) {
        target->tooLarge = true;
        return 0;
    }
    size_t written = std::fwrite(data, 1, bytes, target->file);
    target->fileBytes += written;
    if (written != bytes) target->writeErrno = errno;
    return written;
}

// libcurl calls this at least about once a second, also while nothing arrives.
bool Stalled(Target& target, curl_off_t now) {
    if (target.stallSeconds <= 0) return false;
    const Clock::time_point clock = Clock::now();
    if (now != target.lastNow) {
        target.lastNow = now;
        target.lastByteAt = clock;
        return false;
    }
    return clock - target.lastByteAt >= std::chrono::seconds(target.stallSeconds);
}

int Progress(void* userdata, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* target = static_cast<Target*>(userdata);
    if (Stalled(*target, now)) {
        target->stalled = true;
        return 1;
    }
    if (!target->sink) return 0;
    // A resumed transfer counts from the bytes already there.
    const curl_off_t before = target->decided ? target->resumedFrom : 0;
    return target->sink->on_download_progress(total == 0 ? 0 : total + before, now + before);
}

DownloadResult Failure(CURLcode code, std::string text) {
    DownloadResult result;
    result.errorText = std::move(text);
    result.code = static_cast<int32_t>(code);
    return result;
}

void SetOptions(CURL* curl, const std::string& url, Target& target, const DownloadOptions& options) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &target);
    // Always on: the stall test runs in it, the sink is told when there is one.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &target);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "deflate");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // A trickle must not hold the queue for ever (a full stop ends sooner, in Progress).
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kMinimumBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.slowWindowSeconds);
    // A fresh file: a Content-Length over the limit ends it before the body is read.
    if (target.limit && target.resumedFrom == 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(target.limit));
}

// Which limit ended the transfer, in the player's words; empty when none did.
std::string LimitCause(CURLcode rc, const Target& target, const DownloadOptions& options) {
    if (rc == CURLE_FILESIZE_EXCEEDED) return options.limit.Cause();
    if (rc != CURLE_OPERATION_TIMEDOUT || target.stalled) return {};
    // Downloads have no overall time limit: a time-out after the request went
    // out is libcurl's low-speed limit.
    curl_off_t sentAfter = 0;
    curl_easy_getinfo(target.curl, CURLINFO_PRETRANSFER_TIME_T, &sentAfter);
    return sentAfter > 0 ? TooSlowCause(options.slowWindowSeconds) : std::string();
}

Outcome WriteOutcome(int error) {
    if (error == ENOSPC || error == EDQUOT) return Outcome::Write(WriteCode::kNoSpace);
    return Outcome::Write(WriteCode::kCannotWrite,
                          error ? "cannot write the file (" + std::generic_category().message(error) + ")" : std::string());
}

Outcome ResultOutcome(const DownloadResult& result, const Target& target, const TransferWatch& watch, CURLcode rc) {
    if (result.success) return {};
    if (target.htmlPage) return Outcome::Content(ContentCode::kHtmlPage, OriginOf(watch.url()), result.httpStatus);
    if (result.code == CURLE_WRITE_ERROR && !target.tooLarge) return WriteOutcome(result.writeErrno);
    TransferFacts facts = watch.Facts(rc);
    facts.curlCode = result.code;
    facts.limitCause = result.limitCause;
    return OutcomeOfTransfer(facts);
}

DownloadResult Perform(platform::CurlHandle& handle, Target& target, const DownloadOptions& options,
                       const TransferWatch& watch) {
    CURLcode rc = curl_easy_perform(handle.get());
    platform::NoteAnswerLatency(handle.get());
    const CURLcode performed = rc;
    if (target.stalled) rc = CURLE_OPERATION_TIMEDOUT;
    if (target.tooLarge) rc = CURLE_FILESIZE_EXCEEDED;
    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    // A write that fails after the transfer (full disk) must not pass as success.
    int closeErrno = std::fclose(target.file) == 0 ? 0 : errno;
    target.file = nullptr;
    DownloadResult result;
    result.httpStatus = static_cast<int32_t>(status);
    curl_off_t retryAfter = 0;
    if (curl_easy_getinfo(handle.get(), CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0)
        result.retryAfterSeconds = static_cast<int32_t>(retryAfter > 3600 ? 3600 : retryAfter);
    result.writeErrno = target.writeErrno ? target.writeErrno : closeErrno;
    // A redirect refused for its scheme stays that; any other answer outside 2xx is its status.
    if (status != 0 && !IsSuccessStatus(status) && rc != CURLE_UNSUPPORTED_PROTOCOL) rc = CURLE_HTTP_RETURNED_ERROR;
    else if (rc == CURLE_OK && closeErrno) rc = CURLE_WRITE_ERROR;
    result.success = rc == CURLE_OK;
    result.code = static_cast<int32_t>(rc);
    if (!result.success) result.errorText = curl_easy_strerror(rc);
    result.limitCause = LimitCause(rc, target, options);
    result.outcome = ResultOutcome(result, target, watch, performed);
    return result;
}

}  // namespace

DownloadResult DownloadToFile(const std::string& url, const std::vector<std::string>& headers,
                              const std::filesystem::path& path, IDownloadProgressSink* sink,
                              const DownloadOptions& options) {
    if (!platform::IsHttpsUrl(url)) {
        DownloadResult refused = Failure(CURLE_UNSUPPORTED_PROTOCOL, curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL));
        refused.outcome = Outcome::Address(AddressCode::kNotHttps, platform::RedactUrl(url));
        return refused;
    }
    platform::CurlHandle handle;
    if (!handle) {
        DownloadResult none = Failure(CURLE_FAILED_INIT, "");
        none.outcome = Outcome::Transfer(TransferCode::kOther, OriginOf(url), "no libcurl handle");
        return none;
    }
    const std::filesystem::path partial = PartialPath(path);
    std::error_code ec;
    const auto already = options.resume ? std::filesystem::file_size(partial, ec) : 0;
    const curl_off_t resumedFrom = ec ? 0 : static_cast<curl_off_t>(already);
    FILE* file = std::fopen(partial.c_str(), resumedFrom > 0 ? "ab" : "wb");
    if (!file) {
        DownloadResult unopened = Failure(CURLE_WRITE_ERROR, "cannot open the file for writing");
        unopened.writeErrno = errno;
        unopened.outcome = WriteOutcome(errno);
        if (unopened.outcome.text.empty() || errno != ENOSPC) unopened.outcome.text = "cannot open the file for writing";
        return unopened;
    }
    // Large pieces: a package reaches the disk in a few hundred writes, not tens of thousands.
    std::setvbuf(file, nullptr, _IOFBF, 1 << 20);

    Target target;
    target.curl = handle.get();
    target.file = file;
    target.sink = sink;
    target.resumedFrom = resumedFrom;
    target.limit = options.limit.bytes;
    target.fileBytes = static_cast<uint64_t>(resumedFrom);
    target.stallSeconds = options.stallSeconds;
    target.validatorFile = ValidatorPath(partial);
    SetOptions(handle.get(), url, target, options);
    handle.ApplyTrustSettings();
    TransferWatch watch(handle.get(), url);
    std::vector<std::string> lines = headers;
    // Set by hand: libcurl's own resume refuses a server that answers 200.
    if (resumedFrom > 0) {
        lines.push_back("Range: bytes=" + std::to_string(resumedFrom) + "-");
        // Only the rest of the same version: a changed file comes whole (200) and starts over.
        const std::string validator = ReadValidator(target.validatorFile);
        if (!validator.empty()) lines.push_back("If-Range: " + validator);
    }
    platform::CurlHeaderList headerList(lines);
    if (headerList.get()) curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headerList.get());

    DownloadResult result = Perform(handle, target, options, watch);
    if (result.success) std::filesystem::rename(partial, path, ec);
    if (ec) {
        result = Failure(CURLE_WRITE_ERROR, curl_easy_strerror(CURLE_WRITE_ERROR));
        result.writeErrno = ec.value();
        result.outcome = WriteOutcome(ec.value());
    }
    if (result.success || !options.keepPartial) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        std::filesystem::remove(target.validatorFile, ignored);
    }
    return result;
}

std::filesystem::path PartialDownloadPath(const std::filesystem::path& path) { return PartialPath(path); }

void DiscardPartialDownload(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(PartialPath(path), ignored);
    std::filesystem::remove(ValidatorPath(PartialPath(path)), ignored);
}

bool IsTransientFailure(const DownloadResult& result) {
    if (result.code == CURLE_HTTP_RETURNED_ERROR)
        return result.httpStatus >= 500 || result.httpStatus == 408 || result.httpStatus == 429;
    switch (result.code) {
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SSL_CONNECT_ERROR:
            return true;
        default:
            return false;
    }
}

std::string DownloadFailureCause(const DownloadResult& result, const std::string&) {
    if (!result.outcome.ok()) return CliWords(result.outcome);
    return result.errorText.empty() ? "download failed" : result.errorText;
}

/*
 * Signs a report body and posts it over HTTPS with libcurl. The one-argument PostReport checks the
 * setting, takes a ReportTarget from the current settings and calls the full one, which checks key
 * and host, sets up a handle, performs the transfer and turns curl's result into the outputs. The
 * body is signed and sent as the same bytes, so it must not change in between.
 */
#include "report/ReportSubmission.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/AnswerLatency.h"
#include "platform/CurlHandle.h"
#include "platform/Settings.h"

namespace {

// Both ids go into the signed text as well as the headers, so the two places have to agree.
constexpr char kProjectId[] = "qlhnamV";
constexpr char kBusinessId[] = "orvane";

// Claims the whole chunk as taken; any other count makes curl fail the transfer with a write
// error.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

// A nonzero return makes curl end the transfer with an error.
int AbortWhenAsked(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// A host with an optional port: nothing that could turn the URL into another
// address (a path, user info, query or whitespace).
bool IsPlainHost(const std::string& host) {
    // The name box:8443 passes; user@box fails at the @ and box/x at the slash.
    if (host.empty()) return false;
    for (unsigned char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == ':' || c == '[' || c == ']' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string Md5UpperHex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr)) return {};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0x3C gives 3, then C.
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

std::string ReportSignature(std::string_view body, std::string_view signingKey) {
    std::string signed_;
    // The 16 covers the 15 characters of the two ids and the two bars.
    signed_.reserve(body.size() + 2 * signingKey.size() + 16);
    signed_.append(signingKey).append(kProjectId).append("|").append(kBusinessId).append("|");
    signed_.append(body).append(signingKey);
    return Md5UpperHex(signed_);
}

ReportTarget ReportTarget::FromSettings() {
    const platform::Settings& settings = platform::Settings::Get();
    return {settings.report_host, settings.signing_key, settings.ca_file};
}

bool PostReport(const std::string& body) {
    if (!platform::Settings::Get().ReportsOn()) return false;
    return PostReport(body, ReportTarget::FromSettings());
}

bool PostReport(const std::string& body, const ReportTarget& target, long timeLimitMs,
                const std::atomic<bool>* abort, std::string* cause, bool* bodySent, CURL* connection) {
    // Set before the early returns, so the caller does not read a stale value.
    if (bodySent) *bodySent = false;
    std::string ignored;
    std::string& why = cause ? *cause : ignored;
    if (target.signingKey.empty() || !IsPlainHost(target.host)) {
        why = target.signingKey.empty() ? "no signing key" : "no usable report host";
        return false;
    }
    std::optional<platform::CurlHandle> fresh;
    if (!connection) fresh.emplace();
    CURL* h = connection ? connection : fresh->get();
    if (!h) {
        why = "the transfer library cannot start";
        return false;
    }
    // A handle of the caller's keeps its own connection from one report to the next.
    if (connection) curl_easy_reset(h);
    const std::string url = "https://" + target.host + "/commonReport/report";
    // curl takes 0 as no limit at all, so 0 becomes 1; 60000 becomes 5000.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, std::clamp(timeLimitMs, 1L, kReportTimeLimitMs));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // reports are sent from a thread of their own
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // The trust of the moment the report was raised, not of the settings now.
    if (!target.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, target.caFile.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // curl keeps only a pointer to the list, so it has to live until the transfer ends.
    platform::CurlHeaderList headers({"sign:" + ReportSignature(body, target.signingKey),
                                      std::string("ProjectId:") + kProjectId,
                                      std::string("businessId:") + kBusinessId});
    curl_easy_setopt(h, CURLOPT_HEADER, 0L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, DiscardBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    if (abort) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, AbortWhenAsked);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));
        // The progress callback is off by default and runs only with this set to 0.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // Not copied by curl: body must stay valid until curl_easy_perform returns. The explicit size
    // lets it hold zero bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    const CURLcode rc = curl_easy_perform(h);
    platform::NoteAnswerLatency(h);
    if (rc != CURLE_OK) why = curl_easy_strerror(rc);
    curl_off_t uploaded = 0;
    // After a failure, 800 of 800 bytes uploaded gives true and 300 of 800 false.
    if (bodySent && curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK)
        *bodySent = rc == CURLE_OK || uploaded >= static_cast<curl_off_t>(body.size());
    return rc == CURLE_OK;
}

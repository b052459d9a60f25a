#pragma once
// Delivery of one report body: an HTTPS POST to the reporting service with an
// MD5 signature over the body, the service's ids and the signing key.
// The host and the key are settings ("report_host", "signing_key"); the key is
// never logged.
#include <curl/curl.h>

#include <atomic>
#include <string>
#include <string_view>

// The MD5 digest of `bytes` as 32 upper-case hex digits.
std::string Md5UpperHex(std::string_view bytes);

// MD5 over key, "qlhnamV", "|", "orvane", "|", body, key.
std::string ReportSignature(std::string_view body, std::string_view signingKey);

// Where a report goes and how it is signed and trusted: the settings at the
// moment the report was raised, so that a queued report keeps them.
struct ReportTarget {
    std::string host;
    std::string signingKey;
    std::string caFile;
    static ReportTarget FromSettings();
};

// The whole request's time limit.
constexpr long kReportTimeLimitMs = 5000;

// Posts `body` with the headers "sign:", "ProjectId:" and "businessId:", in
// that order, within `timeLimitMs` (at most 5 seconds), verifying the server's
// certificate and name. True when the request completed without a transport
// error (any HTTP status counts as delivered). False, without sending, when the
// signing key or a usable report host is not set. When `abort` becomes true the
// transfer ends at once and counts as failed. On failure `cause` (when given)
// says why in a few words, and `bodySent` (when given) whether the whole body
// went out, so that the service may have it although no answer came. With
// `connection` (a handle of the caller's, used by one thread) the post goes
// over that handle's own kept connection rather than the process's shared
// ones, which the downloads then have to themselves.
bool PostReport(const std::string& body, const ReportTarget& target, long timeLimitMs = kReportTimeLimitMs,
                const std::atomic<bool>* abort = nullptr, std::string* cause = nullptr, bool* bodySent = nullptr,
                CURL* connection = nullptr);
// The same to the target of the current settings, with the full limit; false,
// without sending, when the setting "reports" is off.
bool PostReport(const std::string& body);

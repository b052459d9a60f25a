#pragma once
// Why a transfer from a service failed, in one word the callers branch on, and
// the sentences that name it: English for the command line, Chinese for the
// player in the window. The cause comes from libcurl's code and the HTTP status;
// an answer that arrived but cannot be read is kUnreadableAnswer, which only
// the caller that parsed it can tell, so callers set it.
#include <string>

enum class ServiceFailureCause {
    kNone,
    kRefused,               // nothing listens at the address
    kHostNotFound,
    kTimedOut,
    kCertificateUntrusted,  // the certificate, or the ca_file that should vouch for it
    kTlsFailed,             // the encrypted connection could not be made
    kPlainHttpRefused,      // not an https:// address
    kHttpStatus,            // the service answered with a status of 400 or more
    kUnreadableAnswer,
    kTooLarge,              // a byte limit (max_answer_mb, max_package_mb) ended it
    kTooSlow,               // the low-speed limit ended it
    kConnectionLost,        // the connection broke while the answer came
    kOther,
};

struct ServiceFailure {
    ServiceFailureCause cause = ServiceFailureCause::kNone;
    int httpStatus = 0;
    std::string limitCause;  // CHttpClient::limitCause, DownloadResult::limitCause
    int curlCode = 0;
};

// From a transfer's libcurl code and HTTP status. A transfer that ended well
// with a status of 400 or more is kHttpStatus; a well ended one below is kNone.
ServiceFailure ClassifyTransfer(int curlCode, int httpStatus, const std::string& limitCause = {});

// One English line naming the cause, e.g. "connection refused by https://host:9443";
// `redactedUrl` is the address as it may be shown (platform::RedactUrl).
std::string DescribeForCli(const ServiceFailure& f, const std::string& redactedUrl);
// A short Chinese phrase for the player (UTF-8), e.g. "服务器拒绝了连接".
std::string DescribeForPlayer(const ServiceFailure& f);

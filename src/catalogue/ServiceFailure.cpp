/*
 * Turns the outcome of a transfer into one cause, then into a sentence. ClassifyTransfer comes
 * first and stores the raw code, status and limit text beside the cause; the two describers pick
 * their wording by that cause and fill in the stored values. ClassifyTransfer never gives
 * kUnreadableAnswer, because a transfer's result does not tell whether the body can be parsed.
 */
#include "catalogue/ServiceFailure.h"

#include <curl/curl.h>

namespace {

// Folds many libcurl codes into few causes. limitCause affects only a time-out; a code without a
// case becomes kOther, which the describers word from the code itself.
ServiceFailureCause CauseOfCurlCode(int curlCode, const std::string& limitCause) {
    switch (curlCode) {
        case CURLE_COULDNT_CONNECT:
            return ServiceFailureCause::kRefused;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ServiceFailureCause::kHostNotFound;
        case CURLE_OPERATION_TIMEDOUT:
            // A named limit is the low-speed one; a plain time-out is the clock's.
            return limitCause.empty() ? ServiceFailureCause::kTimedOut : ServiceFailureCause::kTooSlow;
        // Kept apart from the TLS group below because the texts for this cause point to the
        // ca_file setting, and those for kTlsFailed do not.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return ServiceFailureCause::kCertificateUntrusted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
            return ServiceFailureCause::kTlsFailed;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return ServiceFailureCause::kPlainHttpRefused;
        // DownloadToFile gives this code for a final status outside 2xx, so a 304 from there is a
        // failure, whereas a 304 that comes with CURLE_OK is kNone.
        case CURLE_HTTP_RETURNED_ERROR:
            return ServiceFailureCause::kHttpStatus;
        case CURLE_FILESIZE_EXCEEDED:
            return ServiceFailureCause::kTooLarge;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return ServiceFailureCause::kConnectionLost;
        default:
            return ServiceFailureCause::kOther;
    }
}

// A search from position 0 backwards can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string NotHttps(const std::string& redactedUrl) {
    if (StartsWith(redactedUrl, "http://")) return "http:// addresses are refused; use https:// (" + redactedUrl + ")";
    return redactedUrl + " is not an https:// address";
}

}  // namespace

ServiceFailure ClassifyTransfer(int curlCode, int httpStatus, const std::string& limitCause) {
    ServiceFailure f;
    f.httpStatus = httpStatus;
    f.limitCause = limitCause;
    f.curlCode = curlCode;
    // The status decides only when the transfer itself succeeded: 404 gives kHttpStatus, 200 or 0
    // gives kNone. With another code it is stored but does not change the cause, so a body cut off
    // after a 200 is kConnectionLost.
    if (curlCode == CURLE_OK)
        f.cause = httpStatus >= 400 ? ServiceFailureCause::kHttpStatus : ServiceFailureCause::kNone;
    else
        f.cause = CauseOfCurlCode(curlCode, limitCause);
    return f;
}

// The address is printed exactly as passed, so the caller has to redact it beforehand.
std::string DescribeForCli(const ServiceFailure& f, const std::string& redactedUrl) {
    switch (f.cause) {
        case ServiceFailureCause::kNone:
            return "no failure";
        case ServiceFailureCause::kRefused:
            return "connection refused by " + redactedUrl;
        case ServiceFailureCause::kHostNotFound:
            return "the host of " + redactedUrl + " was not found";
        case ServiceFailureCause::kTimedOut:
            return "no answer from " + redactedUrl + " in time (timed out)";
        case ServiceFailureCause::kCertificateUntrusted:
            // Both codes share one cause, so the stored code is needed to tell a CA file that
            // cannot be loaded from a certificate that failed the check.
            if (f.curlCode == CURLE_SSL_CACERT_BADFILE)
                return "the CA file cannot be read, so the certificate of " + redactedUrl + " is not trusted (check ca_file)";
            return "the certificate of " + redactedUrl + " is not trusted (set ca_file)";
        case ServiceFailureCause::kTlsFailed:
            return "the TLS connection to " + redactedUrl + " failed";
        case ServiceFailureCause::kPlainHttpRefused:
            return NotHttps(redactedUrl);
        case ServiceFailureCause::kHttpStatus:
            return "the service answered HTTP status " + std::to_string(f.httpStatus);
        case ServiceFailureCause::kUnreadableAnswer:
            return "the answer of " + redactedUrl + " cannot be read";
        case ServiceFailureCause::kTooLarge:
        case ServiceFailureCause::kTooSlow:
            // The limit's own text is preferred because it can name the setting and its value.
            // ClassifyTransfer picks kTooSlow only when that text is present, but kTooLarge may
            // come without it.
            if (!f.limitCause.empty()) return f.limitCause;
            return f.cause == ServiceFailureCause::kTooLarge ? "the answer is too large" : "the transfer was too slow";
        case ServiceFailureCause::kConnectionLost:
            return "the connection to " + redactedUrl + " broke off";
        case ServiceFailureCause::kOther:
            break;
    }
    // The switch has no default, so a cause added without a case would also end here, with
    // libcurl's text for the code.
    return "the transfer from " + redactedUrl + " failed: " + curl_easy_strerror(static_cast<CURLcode>(f.curlCode));
}

// Takes no address and leaves limitCause out, so the player sees neither the URL nor the name of
// the limit.
std::string DescribeForPlayer(const ServiceFailure& f) {
    switch (f.cause) {
        case ServiceFailureCause::kNone:
            return "没有错误";
        case ServiceFailureCause::kRefused:
            return "服务器拒绝了连接";
        case ServiceFailureCause::kHostNotFound:
            return "找不到服务器地址";
        case ServiceFailureCause::kTimedOut:
            return "连接服务器超时";
        case ServiceFailureCause::kCertificateUntrusted:
            return "服务器的证书不受信任（请检查 ca_file 设置）";
        case ServiceFailureCause::kTlsFailed:
            return "无法建立加密连接";
        case ServiceFailureCause::kPlainHttpRefused:
            return "不支持 http:// 地址，请使用 https://";
        case ServiceFailureCause::kHttpStatus:
            return "服务器返回了 HTTP 状态 " + std::to_string(f.httpStatus);
        case ServiceFailureCause::kUnreadableAnswer:
            return "服务器的回答无法读取";
        case ServiceFailureCause::kTooLarge:
            return "文件超过大小上限";
        case ServiceFailureCause::kTooSlow:
            return "传输过慢";
        case ServiceFailureCause::kConnectionLost:
            return "服务器断开了连接";
        case ServiceFailureCause::kOther:
            break;
    }
    // Gives the bare code because curl_easy_strerror returns English text.
    return "网络错误（代码 " + std::to_string(f.curlCode) + "）";
}

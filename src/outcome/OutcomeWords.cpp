/*
 * Turns an outcome into English words for the command line, Chinese words for the window, an exit
 * code, and a yes or no on whether the service was out of reach. Each public function switches on
 * the domain first, and only then reads `code` as that domain's enum, since the same number means
 * different things in different domains. The functions keep no state. A new code needs a look at
 * all four, because several branches have a fallback that would take it in silently.
 */
#include "outcome/OutcomeWords.h"

#include "outcome/ExitCode.h"

namespace {

// The statuses a gateway gives when the service behind it does not answer; a 500 is not among
// them. The command line's words, the exit code and IsServiceUnreachable share this test, so they
// agree; HttpPlayer lists the same three statuses itself and must be kept in step.
bool IsFrontStatus(int status) { return status == 502 || status == 503 || status == 504; }

// An empty `text` adds nothing, so no sentence ends in a bare colon.
std::string WithText(std::string words, const std::string& text) { return text.empty() ? words : words + ": " + text; }

// 502 becomes "502 Bad Gateway"; a status HttpReason does not list, such as 418, stays a bare
// "418".
std::string StatusWords(int status) {
    const std::string reason = HttpReason(status);
    return std::to_string(status) + (reason.empty() ? "" : " " + reason);
}

// The switch has no default, so a compiler can warn about a code left out. kOther, and a number
// outside the enum, reach the general sentence at the end, the one that carries the library's own
// words.
std::string TransferCli(const Outcome& o) {
    switch (static_cast<TransferCode>(o.code)) {
        case TransferCode::kRefused:
            return "connection refused by " + o.detail;
        case TransferCode::kHostNotFound:
            return "the host of " + o.detail + " was not found";
        case TransferCode::kTimedOut:
            return "no answer from " + o.detail + " in time (timed out)";
        case TransferCode::kConnectionLost:
            return "the connection to " + o.detail + " broke off";
        case TransferCode::kOther:
            break;
    }
    return WithText("the transfer from " + o.detail + " failed", o.text);
}

std::string ProxyCli(const Outcome& o) {
    switch (static_cast<ProxyCode>(o.code)) {
        case ProxyCode::kUnreachable:
            return "the proxy " + o.proxy + " cannot be reached (connection refused), so " + o.detail + " cannot be either";
        case ProxyCode::kHostNotFound:
            return "the host of the proxy " + o.proxy + " was not found";
        // Needs the proxy's CONNECT status: 503 reads "could not connect to", 407 reads "refused
        // the connection to". With the maker's default of 0 the sentence would end in "it answered
        // 0".
        case ProxyCode::kTunnelRefused:
            // 5xx: the proxy tried and the service did not answer it; 4xx: the proxy would not.
            return "the proxy " + o.proxy + (o.status >= 500 ? " could not connect to " : " refused the connection to ") +
                   o.detail + ": it answered " + StatusWords(o.status);
        case ProxyCode::kOther:
            break;
    }
    return WithText("the proxy " + o.proxy + " broke the connection to " + o.detail, o.text);
}

std::string TlsCli(const Outcome& o) {
    switch (static_cast<TlsCode>(o.code)) {
        case TlsCode::kUntrusted:
            return "the certificate of " + o.detail + " is not trusted (set ca_file)";
        // Here `text` is the path of the CA file, not the library's words as in the general
        // sentence below.
        case TlsCode::kCaFileUnusable:
            return "the CA file " + o.text + " of the setting ca_file cannot be read (check ca_file), so the certificate of " +
                   o.detail + " cannot be checked";
        case TlsCode::kChainIncomplete:
            return "the server " + o.detail +
                   " sends an incomplete certificate chain (its intermediate certificate is missing): the server must "
                   "send it, ca_file cannot mend that";
        case TlsCode::kExpired:
            return "the certificate of " + o.detail + " has expired or is not valid yet";
        case TlsCode::kHostMismatch:
            return "the certificate of " + o.detail + " is made out to another host name";
        case TlsCode::kNotTls:
            return o.detail + " did not answer in TLS (plain HTTP on an HTTPS port?)";
        case TlsCode::kHandshakeFailed:
            break;
    }
    return WithText("the TLS connection to " + o.detail + " failed", o.text);
}

std::string AddressCli(const Outcome& o) {
    if (static_cast<AddressCode>(o.code) == AddressCode::kRedirectToHttp)
        return "a redirect from " + o.detail + " to the http:// address " + o.text + " was refused (only https:// is followed)";
    // rfind with position 0 tests only the start of the address. Case counts: a scheme written in
    // capitals gets the sentence below.
    if (o.detail.rfind("http://", 0) == 0) return "http:// addresses are refused; use https:// (" + o.detail + ")";
    return o.detail + " is not an https:// address";
}

std::string HttpCli(const Outcome& o) {
    if (IsFrontStatus(o.status))
        return "the service's front answered " + StatusWords(o.status) +
               ": the service behind it does not answer for now, try again later";
    // Other statuses are given as the bare number, without the reason: "the service answered HTTP
    // status 404".
    return "the service answered HTTP status " + std::to_string(o.status);
}

std::string ContentCli(const Outcome& o) {
    if (static_cast<ContentCode>(o.code) == ContentCode::kHtmlPage)
        return "an HTML page came instead of the service's answer (a network login page?)";
    return "the answer of " + o.detail + " cannot be read";
}

std::string WriteCli(const Outcome& o) {
    if (static_cast<WriteCode>(o.code) == WriteCode::kNoSpace) return "no space left";
    // The text replaces the general words instead of following them, so whoever makes the outcome
    // must give words that stand alone.
    return o.text.empty() ? "cannot write the file" : o.text;
}

// The window's words leave out both the address and the library's text, which the command line
// shows.
std::string TransferPlayer(const Outcome& o) {
    switch (static_cast<TransferCode>(o.code)) {
        case TransferCode::kRefused:
            return "服务器拒绝了连接";
        case TransferCode::kHostNotFound:
            return "找不到服务器地址";
        case TransferCode::kTimedOut:
            return "连接服务器超时";
        case TransferCode::kConnectionLost:
            return "服务器断开了连接";
        case TransferCode::kOther:
            break;
    }
    return "网络错误";
}

// Names the proxy but not the address behind it. The split at 500 is the same as in ProxyCli, so
// both tell the same story about a status.
std::string ProxyPlayer(const Outcome& o) {
    switch (static_cast<ProxyCode>(o.code)) {
        case ProxyCode::kUnreachable:
            return "无法连接代理服务器 " + o.proxy;
        case ProxyCode::kHostNotFound:
            return "找不到代理服务器 " + o.proxy;
        case ProxyCode::kTunnelRefused:
            if (o.status >= 500) return "代理服务器 " + o.proxy + " 无法连接补丁服务器（" + StatusWords(o.status) + "）";
            return "代理服务器 " + o.proxy + " 拒绝转发连接（" + StatusWords(o.status) + "）";
        case ProxyCode::kOther:
            break;
    }
    return "代理服务器 " + o.proxy + " 中断了连接";
}

std::string TlsPlayer(const Outcome& o) {
    switch (static_cast<TlsCode>(o.code)) {
        case TlsCode::kUntrusted:
            return "服务器的证书不受信任（请在设置中检查 CA 证书文件）";
        // The one TLS case that shows `text`, since the player has to know which file the setting
        // names.
        case TlsCode::kCaFileUnusable:
            return "设置中的 CA 证书文件无法读取：" + o.text;
        case TlsCode::kChainIncomplete:
            return "服务器发送的证书链不完整（缺少中间证书），需由服务器修正";
        case TlsCode::kExpired:
            return "服务器的证书已过期或尚未生效";
        case TlsCode::kHostMismatch:
            return "服务器的证书不属于这个地址";
        case TlsCode::kNotTls:
            return "服务器没有使用加密连接应答（该端口可能只提供 HTTP）";
        case TlsCode::kHandshakeFailed:
            break;
    }
    return "无法建立加密连接";
}

std::string HttpPlayer(const Outcome& o) {
    // Reads `status`, not `code`; Outcome::Http sets both to the same number.
    switch (o.status) {
        case 502:
            return "服务器前端无法连接补丁服务（502 Bad Gateway），请稍后再试";
        case 503:
            return "补丁服务暂时不可用（503 Service Unavailable），请稍后再试";
        case 504:
            return "补丁服务应答超时（504 Gateway Timeout），请稍后再试";
        default:
            return "服务器返回了 HTTP 状态 " + std::to_string(o.status);
    }
}

}  // namespace

// Empty for a status not listed; StatusWords relies on that to leave out the space.
std::string HttpReason(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return {};
    }
}

std::string CliWords(const Outcome& o) {
    switch (o.domain) {
        case OutcomeDomain::kNone: return {};
        case OutcomeDomain::kTransfer: return TransferCli(o);
        case OutcomeDomain::kHttp: return HttpCli(o);
        case OutcomeDomain::kProxy: return ProxyCli(o);
        case OutcomeDomain::kTls: return TlsCli(o);
        case OutcomeDomain::kAddress: return AddressCli(o);
        case OutcomeDomain::kContent: return ContentCli(o);
        // Shows the cause as it was given and does not look at the code; PlayerWords does the
        // reverse, choosing by code and leaving the cause out.
        case OutcomeDomain::kLimit: return o.text.empty() ? "a limit ended the transfer" : o.text;
        case OutcomeDomain::kWrite: return WriteCli(o);
        // The archive reader and the deployer word their own codes.
        case OutcomeDomain::kArchive:
        case OutcomeDomain::kDeploy: return o.text;
    }
    // Reached only by a domain value outside the enum, as every listed domain returns above.
    return o.text;
}

std::string PlayerWords(const Outcome& o) {
    switch (o.domain) {
        case OutcomeDomain::kNone: return {};
        case OutcomeDomain::kTransfer: return TransferPlayer(o);
        case OutcomeDomain::kHttp: return HttpPlayer(o);
        case OutcomeDomain::kProxy: return ProxyPlayer(o);
        case OutcomeDomain::kTls: return TlsPlayer(o);
        case OutcomeDomain::kAddress:
            if (static_cast<AddressCode>(o.code) == AddressCode::kRedirectToHttp)
                return "服务器把请求转到了不加密的 http:// 地址，已拒绝：" + o.text;
            return "不支持 http:// 地址，请使用 https://";
        case OutcomeDomain::kContent:
            if (static_cast<ContentCode>(o.code) == ContentCode::kHtmlPage)
                return "收到的是一个网页而不是补丁服务的应答（可能需要先登录网络）";
            return "服务器的回答无法读取";
        case OutcomeDomain::kLimit:
            // Any code but kTooLarge is worded as too slow, so a further limit needs its own case
            // here.
            return static_cast<LimitCode>(o.code) == LimitCode::kTooLarge ? "文件超过大小上限" : "传输过慢";
        case OutcomeDomain::kWrite:
            return static_cast<WriteCode>(o.code) == WriteCode::kNoSpace ? "磁盘空间不足" : "无法写入文件";
        // These texts are shown unchanged in the window and on the command line alike.
        case OutcomeDomain::kArchive:
        case OutcomeDomain::kDeploy: return o.text;
    }
    return o.text;
}

// Sorts failures by how far the request came. No usable contact with the service gives 3, an
// answer that cannot be used gives 4: a time-out is 3 and a broken connection 4, a 503 is 3 and a
// 404 is 4. Local failures have codes of their own.
int ExitCodeOf(const Outcome& o) {
    switch (o.domain) {
        case OutcomeDomain::kNone: return kExitOk;
        case OutcomeDomain::kTransfer:
            // A cut answer came in part: the service was there.
            return static_cast<TransferCode>(o.code) == TransferCode::kConnectionLost ? kExitServiceAnswer
                                                                                      : kExitServiceUnreachable;
        case OutcomeDomain::kHttp: return IsFrontStatus(o.status) ? kExitServiceUnreachable : kExitServiceAnswer;
        case OutcomeDomain::kProxy: return kExitServiceUnreachable;
        case OutcomeDomain::kTls:
            switch (static_cast<TlsCode>(o.code)) {
                // These two say nothing about the certificate, so they count as not reaching the
                // service. The default takes the five codes about the certificate or the CA file,
                // and would also take any code added later.
                case TlsCode::kNotTls:
                case TlsCode::kHandshakeFailed: return kExitServiceUnreachable;
                default: return kExitCertificateUntrusted;
            }
        case OutcomeDomain::kAddress: return kExitNotHttps;
        case OutcomeDomain::kContent:
            // A web page in place of the answer suggests that something on the way replied, so it
            // counts as not reaching the service.
            return static_cast<ContentCode>(o.code) == ContentCode::kHtmlPage ? kExitServiceUnreachable : kExitServiceAnswer;
        case OutcomeDomain::kLimit: return kExitServiceAnswer;
        case OutcomeDomain::kWrite:
        case OutcomeDomain::kArchive: return kExitInstallFailed;
        case OutcomeDomain::kDeploy: return kExitDeployFailed;
    }
    return kExitServiceAnswer;
}

// Narrower than exit code 3: TransferCode::kOther exits with 3 but is false here, because an
// unnamed transfer error does not show that the service is out of reach. The proxy, HTTP, TLS and
// content cases match ExitCodeOf.
bool IsServiceUnreachable(const Outcome& o) {
    switch (o.domain) {
        case OutcomeDomain::kTransfer: {
            const auto code = static_cast<TransferCode>(o.code);
            // Tested by exclusion, so a transfer code added later counts as unreachable unless it
            // is named here.
            return code != TransferCode::kConnectionLost && code != TransferCode::kOther;
        }
        case OutcomeDomain::kProxy: return true;
        case OutcomeDomain::kHttp: return IsFrontStatus(o.status);
        case OutcomeDomain::kTls: {
            const auto code = static_cast<TlsCode>(o.code);
            // Certificate problems are false: a server was there, and its certificate or the local
            // CA file is at fault.
            return code == TlsCode::kNotTls || code == TlsCode::kHandshakeFailed;
        }
        case OutcomeDomain::kContent: return static_cast<ContentCode>(o.code) == ContentCode::kHtmlPage;
        // Success, refused addresses, limits and local failures end here. A new domain would too,
        // and the default keeps the compiler from pointing it out.
        default: return false;
    }
}

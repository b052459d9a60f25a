// Every outcome's words in the command line and the window and its exit code,
// as one table; then which facts of a transfer make which outcome.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include "catalogue/TransferFacts.h"
#include "outcome/ExitCode.h"
#include "outcome/OutcomeWords.h"

namespace {

constexpr char kAddr[] = "https://cat.example:9443";
constexpr char kProxy[] = "http://127.0.0.1:3128 (https_proxy)";

TEST(OutcomeWords, EachOutcomeHasItsWordsExitCodeAndOfflineRule) {
    struct Row {
        const char* name;
        Outcome outcome;
        std::string cli;     // the whole English line
        std::string player;  // a part of the Chinese phrase
        int exit;
        bool unreachable;    // the cache may stand in
    };
    const Row rows[] = {
        {"refused", Outcome::Transfer(TransferCode::kRefused, kAddr), "connection refused by https://cat.example:9443",
         "拒绝", kExitServiceUnreachable, true},
        {"host", Outcome::Transfer(TransferCode::kHostNotFound, kAddr), "the host of https://cat.example:9443 was not found",
         "找不到服务器", kExitServiceUnreachable, true},
        {"timeout", Outcome::Transfer(TransferCode::kTimedOut, kAddr),
         "no answer from https://cat.example:9443 in time (timed out)", "超时", kExitServiceUnreachable, true},
        {"cut", Outcome::Transfer(TransferCode::kConnectionLost, kAddr), "the connection to https://cat.example:9443 broke off",
         "断开", kExitServiceAnswer, false},
        {"other", Outcome::Transfer(TransferCode::kOther, kAddr, "Out of memory"),
         "the transfer from https://cat.example:9443 failed: Out of memory", "网络错误", kExitServiceUnreachable, false},
        {"404", Outcome::Http(404, kAddr), "the service answered HTTP status 404", "HTTP 状态 404", kExitServiceAnswer, false},
        {"500", Outcome::Http(500, kAddr), "the service answered HTTP status 500", "HTTP 状态 500", kExitServiceAnswer, false},
        {"502", Outcome::Http(502, kAddr),
         "the service's front answered 502 Bad Gateway: the service behind it does not answer for now, try again later",
         "502 Bad Gateway", kExitServiceUnreachable, true},
        {"503", Outcome::Http(503, kAddr),
         "the service's front answered 503 Service Unavailable: the service behind it does not answer for now, try again later",
         "稍后再试", kExitServiceUnreachable, true},
        {"504", Outcome::Http(504, kAddr),
         "the service's front answered 504 Gateway Timeout: the service behind it does not answer for now, try again later",
         "504 Gateway Timeout", kExitServiceUnreachable, true},
        {"proxy down", Outcome::Proxy(ProxyCode::kUnreachable, kProxy, kAddr),
         "the proxy http://127.0.0.1:3128 (https_proxy) cannot be reached (connection refused), so "
         "https://cat.example:9443 cannot be either",
         "无法连接代理服务器 http://127.0.0.1:3128", kExitServiceUnreachable, true},
        {"proxy unknown", Outcome::Proxy(ProxyCode::kHostNotFound, kProxy, kAddr),
         "the host of the proxy http://127.0.0.1:3128 (https_proxy) was not found", "找不到代理服务器",
         kExitServiceUnreachable, true},
        {"tunnel refused", Outcome::Proxy(ProxyCode::kTunnelRefused, kProxy, kAddr, 403),
         "the proxy http://127.0.0.1:3128 (https_proxy) refused the connection to https://cat.example:9443: it answered "
         "403 Forbidden",
         "403 Forbidden", kExitServiceUnreachable, true},
        {"tunnel not made", Outcome::Proxy(ProxyCode::kTunnelRefused, kProxy, kAddr, 502),
         "the proxy http://127.0.0.1:3128 (https_proxy) could not connect to https://cat.example:9443: it answered 502 "
         "Bad Gateway",
         "无法连接补丁服务器（502 Bad Gateway）", kExitServiceUnreachable, true},
        {"untrusted", Outcome::Tls(TlsCode::kUntrusted, kAddr),
         "the certificate of https://cat.example:9443 is not trusted (set ca_file)", "不受信任", kExitCertificateUntrusted,
         false},
        {"ca file", Outcome::Tls(TlsCode::kCaFileUnusable, kAddr, "/etc/none.pem"),
         "the CA file /etc/none.pem of the setting ca_file cannot be read (check ca_file), so the certificate of "
         "https://cat.example:9443 cannot be checked",
         "/etc/none.pem", kExitCertificateUntrusted, false},
        {"chain", Outcome::Tls(TlsCode::kChainIncomplete, kAddr),
         "the server https://cat.example:9443 sends an incomplete certificate chain (its intermediate certificate is "
         "missing): the server must send it, ca_file cannot mend that",
         "证书链不完整", kExitCertificateUntrusted, false},
        {"expired", Outcome::Tls(TlsCode::kExpired, kAddr),
         "the certificate of https://cat.example:9443 has expired or is not valid yet", "过期", kExitCertificateUntrusted,
         false},
        {"host name", Outcome::Tls(TlsCode::kHostMismatch, kAddr),
         "the certificate of https://cat.example:9443 is made out to another host name", "不属于", kExitCertificateUntrusted,
         false},
        {"plain http port", Outcome::Tls(TlsCode::kNotTls, kAddr),
         "https://cat.example:9443 did not answer in TLS (plain HTTP on an HTTPS port?)", "HTTP", kExitServiceUnreachable,
         true},
        {"handshake", Outcome::Tls(TlsCode::kHandshakeFailed, kAddr, "sslv3 alert handshake failure"),
         "the TLS connection to https://cat.example:9443 failed: sslv3 alert handshake failure", "加密连接",
         kExitServiceUnreachable, true},
        {"http address", Outcome::Address(AddressCode::kNotHttps, "http://cat.example/"),
         "http:// addresses are refused; use https:// (http://cat.example/)", "https://", kExitNotHttps, false},
        {"other scheme", Outcome::Address(AddressCode::kNotHttps, "ftp://cat.example/"),
         "ftp://cat.example/ is not an https:// address", "https://", kExitNotHttps, false},
        {"redirect", Outcome::Address(AddressCode::kRedirectToHttp, kAddr, "http://cat.example/x"),
         "a redirect from https://cat.example:9443 to the http:// address http://cat.example/x was refused (only https:// is "
         "followed)",
         "http://cat.example/x", kExitNotHttps, false},
        {"html", Outcome::Content(ContentCode::kHtmlPage, kAddr, 200),
         "an HTML page came instead of the service's answer (a network login page?)", "登录网络", kExitServiceUnreachable,
         true},
        {"unreadable", Outcome::Content(ContentCode::kUnreadable, kAddr, 200),
         "the answer of https://cat.example:9443 cannot be read", "无法读取", kExitServiceAnswer, false},
        {"too large", Outcome::Limit(LimitCode::kTooLarge, "the answer is larger than 64 MB (max_answer_mb)"),
         "the answer is larger than 64 MB (max_answer_mb)", "大小上限", kExitServiceAnswer, false},
        {"too slow", Outcome::Limit(LimitCode::kTooSlow, "the transfer was too slow (under 1 KiB/s for 60 s)"),
         "the transfer was too slow (under 1 KiB/s for 60 s)", "过慢", kExitServiceAnswer, false},
        {"disk", Outcome::Write(WriteCode::kNoSpace), "no space left", "磁盘空间不足", kExitInstallFailed, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CliWords(row.outcome), row.cli);
        EXPECT_NE(PlayerWords(row.outcome).find(row.player), std::string::npos) << PlayerWords(row.outcome);
        EXPECT_EQ(ExitCodeOf(row.outcome), row.exit);
        EXPECT_EQ(IsServiceUnreachable(row.outcome), row.unreachable);
    }
    EXPECT_EQ(CliWords(Outcome{}), "");
    EXPECT_EQ(PlayerWords(Outcome{}), "");
    EXPECT_EQ(ExitCodeOf(Outcome{}), kExitOk);
    EXPECT_FALSE(IsServiceUnreachable(Outcome{}));
}

TEST(OutcomeOfTransfer, EachFactOfATransferMakesItsOutcome) {
    struct Row {
        const char* name;
        TransferFacts facts;
        OutcomeDomain domain;
        int code;
    };
    auto facts = [](int curlCode, int status = 0) {
        TransferFacts f;
        f.curlCode = curlCode;
        f.httpStatus = status;
        f.address = kAddr;
        f.expectsJson = true;
        return f;
    };
    auto with = [](TransferFacts f, auto change) {
        change(f);
        return f;
    };
    const Row rows[] = {
        {"an answer", facts(CURLE_OK, 200), OutcomeDomain::kNone, 0},
        {"a redirect status alone", facts(CURLE_OK, 304), OutcomeDomain::kNone, 0},
        {"404", facts(CURLE_OK, 404), OutcomeDomain::kHttp, 404},
        {"503", facts(CURLE_HTTP_RETURNED_ERROR, 503), OutcomeDomain::kHttp, 503},
        {"html page", with(facts(CURLE_OK, 200), [](TransferFacts& f) { f.contentType = "Text/HTML; charset=utf-8"; }),
         OutcomeDomain::kContent, static_cast<int>(ContentCode::kHtmlPage)},
        {"html error page", with(facts(CURLE_OK, 502), [](TransferFacts& f) { f.contentType = "text/html"; }),
         OutcomeDomain::kHttp, 502},
        {"html where no JSON is due", with(facts(CURLE_OK, 200), [](TransferFacts& f) {
             f.contentType = "text/html";
             f.expectsJson = false;
         }),
         OutcomeDomain::kNone, 0},
        {"refused", facts(CURLE_COULDNT_CONNECT), OutcomeDomain::kTransfer, static_cast<int>(TransferCode::kRefused)},
        {"no host", facts(CURLE_COULDNT_RESOLVE_HOST), OutcomeDomain::kTransfer, static_cast<int>(TransferCode::kHostNotFound)},
        {"timeout", facts(CURLE_OPERATION_TIMEDOUT), OutcomeDomain::kTransfer, static_cast<int>(TransferCode::kTimedOut)},
        {"too slow", with(facts(CURLE_OPERATION_TIMEDOUT, 200), [](TransferFacts& f) { f.limitCause = "slow"; }),
         OutcomeDomain::kLimit, static_cast<int>(LimitCode::kTooSlow)},
        {"too large", facts(CURLE_FILESIZE_EXCEEDED, 200), OutcomeDomain::kLimit, static_cast<int>(LimitCode::kTooLarge)},
        {"cut", facts(CURLE_PARTIAL_FILE, 200), OutcomeDomain::kTransfer, static_cast<int>(TransferCode::kConnectionLost)},
        {"nothing", facts(CURLE_GOT_NOTHING), OutcomeDomain::kTransfer, static_cast<int>(TransferCode::kConnectionLost)},
        {"not https", facts(CURLE_UNSUPPORTED_PROTOCOL), OutcomeDomain::kAddress, static_cast<int>(AddressCode::kNotHttps)},
        {"redirect to http",
         with(facts(CURLE_UNSUPPORTED_PROTOCOL, 302), [](TransferFacts& f) { f.redirectTarget = "http://cat.example/"; }),
         OutcomeDomain::kAddress, static_cast<int>(AddressCode::kRedirectToHttp)},
        {"ca file", facts(CURLE_SSL_CACERT_BADFILE), OutcomeDomain::kTls, static_cast<int>(TlsCode::kCaFileUnusable)},
        {"unknown issuer",
         with(facts(CURLE_PEER_FAILED_VERIFICATION),
              [](TransferFacts& f) { f.verifyResult = X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY; }),
         OutcomeDomain::kTls, static_cast<int>(TlsCode::kUntrusted)},
        {"self-signed",
         with(facts(CURLE_PEER_FAILED_VERIFICATION),
              [](TransferFacts& f) { f.verifyResult = X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT; }),
         OutcomeDomain::kTls, static_cast<int>(TlsCode::kUntrusted)},
        {"unsent intermediate", with(facts(CURLE_PEER_FAILED_VERIFICATION), [](TransferFacts& f) {
             f.verifyResult = X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY;
             f.issuerNamed = true;
         }),
         OutcomeDomain::kTls, static_cast<int>(TlsCode::kChainIncomplete)},
        {"expired",
         with(facts(CURLE_PEER_FAILED_VERIFICATION), [](TransferFacts& f) { f.verifyResult = X509_V_ERR_CERT_HAS_EXPIRED; }),
         OutcomeDomain::kTls, static_cast<int>(TlsCode::kExpired)},
        {"host name", with(facts(CURLE_PEER_FAILED_VERIFICATION), [](TransferFacts& f) {
             f.errorText = "SSL: no alternative certificate subject name matches target host name 'x'";
         }),
         OutcomeDomain::kTls, static_cast<int>(TlsCode::kHostMismatch)},
        {"plain http port", with(facts(CURLE_SSL_CONNECT_ERROR), [](TransferFacts& f) {
             f.errorText = "error:0A00010B:SSL routines::wrong version number";
         }),
         OutcomeDomain::kTls, static_cast<int>(TlsCode::kNotTls)},
        {"handshake", with(facts(CURLE_SSL_CONNECT_ERROR), [](TransferFacts& f) { f.errorText = "alert"; }),
         OutcomeDomain::kTls, static_cast<int>(TlsCode::kHandshakeFailed)},
        {"proxy down", with(facts(CURLE_COULDNT_CONNECT), [](TransferFacts& f) { f.proxy = kProxy; }), OutcomeDomain::kProxy,
         static_cast<int>(ProxyCode::kUnreachable)},
        {"proxy unknown", with(facts(CURLE_COULDNT_RESOLVE_PROXY), [](TransferFacts& f) { f.proxy = kProxy; }),
         OutcomeDomain::kProxy, static_cast<int>(ProxyCode::kHostNotFound)},
        {"tunnel refused", with(facts(CURLE_RECV_ERROR), [](TransferFacts& f) {
             f.proxy = kProxy;
             f.connectCode = 403;
         }),
         OutcomeDomain::kProxy, static_cast<int>(ProxyCode::kTunnelRefused)},
        {"through the tunnel, the service refuses", with(facts(CURLE_OK, 404), [](TransferFacts& f) {
             f.proxy = kProxy;
             f.connectCode = 200;
         }),
         OutcomeDomain::kHttp, 404},
        {"through the tunnel, the line is cut", with(facts(CURLE_PARTIAL_FILE, 200), [](TransferFacts& f) {
             f.proxy = kProxy;
             f.connectCode = 200;
         }),
         OutcomeDomain::kTransfer, static_cast<int>(TransferCode::kConnectionLost)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = OutcomeOfTransfer(row.facts);
        EXPECT_EQ(outcome.domain, row.domain) << CliWords(outcome);
        EXPECT_EQ(outcome.code, row.code) << CliWords(outcome);
    }
}

TEST(ProxyFromEnvironment, TakesTheVariablesInLibcurlsOrderAndHonoursNoProxy) {
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, const char*>> env;
        std::string url;
        std::string proxy;
        std::string variable;
    };
    const Row rows[] = {
        {"none", {}, "https://cat.example/", "", ""},
        {"lower case first", {{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:2"}}, "https://cat.example/",
         "http://a:1", "https_proxy"},
        {"upper case", {{"HTTPS_PROXY", "http://b:2"}, {"ALL_PROXY", "http://c:3"}}, "https://cat.example/", "http://b:2",
         "HTTPS_PROXY"},
        {"all", {{"ALL_PROXY", "http://c:3"}}, "https://cat.example/", "http://c:3", "ALL_PROXY"},
        {"http_proxy is not for https", {{"http_proxy", "http://d:4"}}, "https://cat.example/", "", ""},
        {"no_proxy names the host", {{"https_proxy", "http://a:1"}, {"no_proxy", "other.example, cat.example"}},
         "https://cat.example:9443/x", "", ""},
        {"no_proxy names the domain", {{"https_proxy", "http://a:1"}, {"NO_PROXY", ".example"}}, "https://cat.example/", "",
         ""},
        {"no_proxy for all", {{"https_proxy", "http://a:1"}, {"no_proxy", "*"}}, "https://cat.example/", "", ""},
        {"no_proxy names the network", {{"https_proxy", "http://a:1"}, {"no_proxy", "10.0.0.0/8"}}, "https://10.1.2.3:9443/",
         "", ""},
        {"outside the network", {{"https_proxy", "http://a:1"}, {"no_proxy", "10.0.0.0/8"}}, "https://11.1.2.3/",
         "http://a:1", "https_proxy"},
        {"no_proxy of a longer name only", {{"https_proxy", "http://a:1"}, {"no_proxy", "at.example"}}, "https://cat.example/",
         "http://a:1", "https_proxy"},
    };
    const char* names[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "http_proxy", "no_proxy", "NO_PROXY"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char* name : names) unsetenv(name);
        for (const auto& [name, value] : row.env) setenv(name, value, 1);
        std::string variable;
        EXPECT_EQ(ProxyFromEnvironment(row.url, &variable), row.proxy);
        if (!row.proxy.empty()) {
            EXPECT_EQ(variable, row.variable);
        }
    }
    for (const char* name : names) unsetenv(name);
}

}  // namespace

#include "catalogue/TransferFacts.h"

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/RedactUrl.h"
#include "platform/Settings.h"

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string HostOf(const std::string& url) {
    std::string rest = url;
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos) rest = rest.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = rest.rfind('@');
    if (at != std::string::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') return Lower(rest.substr(1, rest.find(']') - 1));
    return Lower(rest.substr(0, rest.find(':')));
}

// An IPv4 host inside "a.b.c.d/bits".
bool InNetwork(const std::string& host, const std::string& entry) {
    const size_t slash = entry.find('/');
    if (slash == std::string::npos) return false;
    in_addr address{}, network{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1 || inet_pton(AF_INET, entry.substr(0, slash).c_str(), &network) != 1)
        return false;
    const int bits = std::atoi(entry.c_str() + slash + 1);
    if (bits < 0 || bits > 32) return false;
    const uint32_t mask = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
    return (ntohl(address.s_addr) & mask) == (ntohl(network.s_addr) & mask);
}

// no_proxy as libcurl reads it: "*", host names matched whole or as a domain,
// and IPv4 networks.
bool ExemptFromProxy(const std::string& host) {
    const char* list = std::getenv("no_proxy");
    if (!list || !*list) list = std::getenv("NO_PROXY");
    if (!list) return false;
    std::string entries = list;
    size_t start = 0;
    while (start <= entries.size()) {
        size_t end = entries.find(',', start);
        if (end == std::string::npos) end = entries.size();
        std::string entry = entries.substr(start, end - start);
        while (!entry.empty() && entry.front() == ' ') entry.erase(0, 1);
        while (!entry.empty() && entry.back() == ' ') entry.pop_back();
        if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
        entry = Lower(entry);
        if (entry == "*" || InNetwork(host, entry)) return true;
        if (!entry.empty() && (host == entry || (host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
                                                 host[host.size() - entry.size() - 1] == '.')))
            return true;
        start = end + 1;
    }
    return false;
}

// Whether the certificate names where its issuer can be fetched (AIA caIssuers):
// public authorities do, so a missing issuer is then the server's unsent intermediate.
bool NamesItsIssuer(X509* cert) {
    if (!cert || X509_check_issued(cert, cert) == X509_V_OK) return false;
    auto* access = static_cast<AUTHORITY_INFO_ACCESS*>(X509_get_ext_d2i(cert, NID_info_access, nullptr, nullptr));
    if (!access) return false;
    bool named = false;
    for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(access); ++i)
        if (OBJ_obj2nid(sk_ACCESS_DESCRIPTION_value(access, i)->method) == NID_ad_ca_issuers) named = true;
    AUTHORITY_INFO_ACCESS_free(access);
    return named;
}

// Where a handshake finds its watch: the SSL_CTX's slot, one for the process.
int WatchIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

int NoteVerify(int preverifyOk, X509_STORE_CTX* store) {
    if (preverifyOk) return preverifyOk;
    const int error = X509_STORE_CTX_get_error(store);
    if (error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY || error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
        error == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE) {
        auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        SSL_CTX* ctx = ssl ? SSL_get_SSL_CTX(ssl) : nullptr;
        auto* watch = ctx ? static_cast<TransferWatch*>(SSL_CTX_get_ex_data(ctx, WatchIndex())) : nullptr;
        if (watch) watch->m_bIssuerNamed = NamesItsIssuer(X509_STORE_CTX_get_current_cert(store));
    }
    return preverifyOk;
}

CURLcode SetUpTls(CURL*, void* sslCtx, void* self) {
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    if (WatchIndex() < 0) return CURLE_OK;
    SSL_CTX_set_ex_data(ctx, WatchIndex(), self);
    SSL_CTX_set_verify(ctx, SSL_CTX_get_verify_mode(ctx), NoteVerify);
    return CURLE_OK;
}

Outcome TlsOutcome(const TransferFacts& f) {
    if (f.curlCode == CURLE_SSL_CACERT_BADFILE) return Outcome::Tls(TlsCode::kCaFileUnusable, f.address, f.caFile);
    if (f.curlCode == CURLE_SSL_CONNECT_ERROR) {
        if (Contains(f.errorText, "wrong version number") || Contains(f.errorText, "packet length too long") ||
            Contains(f.errorText, "http request"))
            return Outcome::Tls(TlsCode::kNotTls, f.address);
        return Outcome::Tls(TlsCode::kHandshakeFailed, f.address, f.errorText);
    }
    switch (f.verifyResult) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            return Outcome::Tls(f.issuerNamed ? TlsCode::kChainIncomplete : TlsCode::kUntrusted, f.address);
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return Outcome::Tls(TlsCode::kExpired, f.address);
        case X509_V_ERR_HOSTNAME_MISMATCH:
            return Outcome::Tls(TlsCode::kHostMismatch, f.address);
        default:
            break;
    }
    if (Contains(f.errorText, "subject name") || Contains(f.errorText, "does not match target host"))
        return Outcome::Tls(TlsCode::kHostMismatch, f.address);
    return Outcome::Tls(TlsCode::kUntrusted, f.address);
}

bool IsTlsCode(int code) {
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
            return true;
        default:
            return false;
    }
}

// A proxy was on the way and the tunnel through it was not made.
bool ProxyOutcome(const TransferFacts& f, Outcome& out) {
    if (f.proxy.empty() || (f.connectCode >= 200 && f.connectCode < 300)) return false;
    if (f.curlCode == CURLE_COULDNT_RESOLVE_PROXY) {
        out = Outcome::Proxy(ProxyCode::kHostNotFound, f.proxy, f.address);
    } else if (f.connectCode >= 300) {
        out = Outcome::Proxy(ProxyCode::kTunnelRefused, f.proxy, f.address, f.connectCode, f.errorText);
    } else if (f.curlCode == CURLE_COULDNT_CONNECT) {
        out = Outcome::Proxy(ProxyCode::kUnreachable, f.proxy, f.address);
    } else if (f.curlCode == CURLE_RECV_ERROR || f.curlCode == CURLE_SEND_ERROR || f.curlCode == CURLE_GOT_NOTHING ||
               f.curlCode == CURLE_OPERATION_TIMEDOUT || f.curlCode == CURLE_PROXY) {
        out = Outcome::Proxy(ProxyCode::kOther, f.proxy, f.address, 0, f.errorText);
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string OriginOf(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string origin = url.substr(0, end);
    // Who is asked, without the user information: it is no part of the place.
    const size_t at = origin.rfind('@');
    if (at != std::string::npos && at >= start) origin.erase(start, at + 1 - start);
    return origin;
}

Outcome OutcomeOfTransfer(const TransferFacts& f) {
    Outcome proxy;
    if (f.curlCode != CURLE_OK && ProxyOutcome(f, proxy)) return proxy;
    switch (f.curlCode) {
        case CURLE_OK:
            break;
        case CURLE_COULDNT_CONNECT:
            return Outcome::Transfer(TransferCode::kRefused, f.address);
        case CURLE_COULDNT_RESOLVE_HOST:
            return Outcome::Transfer(TransferCode::kHostNotFound, f.address);
        case CURLE_OPERATION_TIMEDOUT:
            if (!f.limitCause.empty()) return Outcome::Limit(LimitCode::kTooSlow, f.limitCause);
            return Outcome::Transfer(TransferCode::kTimedOut, f.address);
        case CURLE_FILESIZE_EXCEEDED:
            return Outcome::Limit(LimitCode::kTooLarge, f.limitCause);
        case CURLE_UNSUPPORTED_PROTOCOL:
            if (!f.redirectTarget.empty()) return Outcome::Address(AddressCode::kRedirectToHttp, f.address, f.redirectTarget);
            return Outcome::Address(AddressCode::kNotHttps, f.address);
        case CURLE_HTTP_RETURNED_ERROR:
            return Outcome::Http(f.httpStatus, f.address);
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return Outcome::Transfer(TransferCode::kConnectionLost, f.address);
        default:
            if (IsTlsCode(f.curlCode)) return TlsOutcome(f);
            return Outcome::Transfer(TransferCode::kOther, f.address, f.errorText);
    }
    if (f.httpStatus >= 400) return Outcome::Http(f.httpStatus, f.address);
    if (f.expectsJson && f.httpStatus >= 200 && f.httpStatus < 300 && Lower(f.contentType).rfind("text/html", 0) == 0)
        return Outcome::Content(ContentCode::kHtmlPage, f.address, f.httpStatus);
    return {};
}

std::string ProxyFromEnvironment(const std::string& url, std::string* variable) {
    if (ExemptFromProxy(HostOf(url))) return {};
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            if (variable) *variable = name;
            return value;
        }
    }
    return {};
}

TransferWatch::TransferWatch(CURL* curl, const std::string& url) : m_curl(curl), m_url(url) {
    if (!curl) return;
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_error);
    // The proxy is chosen here, as libcurl would, so that a failure can name it.
    m_proxy = ProxyFromEnvironment(url, &m_proxyVariable);
    curl_easy_setopt(curl, CURLOPT_PROXY, m_proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, SetUpTls);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
}

TransferWatch::~TransferWatch() {
    if (!m_curl) return;
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(m_curl, CURLOPT_SSL_CTX_DATA, nullptr);
}

TransferFacts TransferWatch::Facts(CURLcode rc) const {
    TransferFacts f;
    f.curlCode = rc;
    f.address = OriginOf(m_url);
    f.caFile = platform::Settings::Get().ca_file;
    if (!m_curl) return f;
    long value = 0;
    if (curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &value) == CURLE_OK) f.httpStatus = static_cast<int>(value);
    value = 0;
    if (curl_easy_getinfo(m_curl, CURLINFO_HTTP_CONNECTCODE, &value) == CURLE_OK) f.connectCode = static_cast<int>(value);
    value = 0;
    if (curl_easy_getinfo(m_curl, CURLINFO_SSL_VERIFYRESULT, &value) == CURLE_OK) f.verifyResult = value;
    const char* type = nullptr;
    if (curl_easy_getinfo(m_curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) f.contentType = type;
    if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
        // libcurl has taken the redirect's address as its own when it refused its scheme.
        const char* effective = nullptr;
        if (curl_easy_getinfo(m_curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective &&
            std::strcmp(effective, m_url.c_str()) != 0)
            f.redirectTarget = platform::RedactUrl(effective);
        const char* redirect = nullptr;
        if (f.redirectTarget.empty() && curl_easy_getinfo(m_curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
            f.redirectTarget = platform::RedactUrl(redirect);
    }
    if (!m_proxy.empty()) f.proxy = platform::RedactUrl(m_proxy) + " (" + m_proxyVariable + ")";
    f.issuerNamed = m_bIssuerNamed;
    f.errorText = m_error[0] ? m_error : curl_easy_strerror(rc);
    return f;
}

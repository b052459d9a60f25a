#pragma once
// What one libcurl transfer tells about how it ended, read from its handle, and
// the outcome those facts add up to (OutcomeOfTransfer, free of libcurl so that
// a table can test it). A TransferWatch is set on a handle before the transfer:
// it chooses the proxy the environment names, keeps libcurl's error buffer and
// notes why a certificate failed; Facts() reads the rest after the transfer.
#include <curl/curl.h>

#include <string>

#include "outcome/Outcome.h"

struct TransferFacts {
    int curlCode = 0;
    int httpStatus = 0;       // the last answer's status; 0 when none came
    int connectCode = 0;      // the proxy's answer to CONNECT; 0 when none came
    std::string address;      // the service's origin as it may be shown
    std::string proxy;        // "http://host:3128 (https_proxy)"; empty: none
    std::string redirectTarget;  // where a refused redirect pointed
    std::string contentType;
    long verifyResult = 0;    // OpenSSL's verify result for the server's certificate
    bool issuerNamed = false; // the certificate that failed names where its issuer is found
    std::string errorText;    // libcurl's error buffer, else its text for the code
    std::string limitCause;   // the bound that ended it, in its words
    std::string caFile;       // the ca_file setting
    bool expectsJson = false; // an HTML page is then not the service's answer
};

Outcome OutcomeOfTransfer(const TransferFacts& facts);

// The proxy libcurl would take for `url` from https_proxy, HTTPS_PROXY,
// all_proxy or ALL_PROXY (in that order), unless no_proxy / NO_PROXY names its
// host; empty when none. `variable` is set to the one it came from.
std::string ProxyFromEnvironment(const std::string& url, std::string* variable = nullptr);

class TransferWatch {
public:
    // Sets the error buffer, the proxy and the certificate note on `curl`.
    TransferWatch(CURL* curl, const std::string& url);
    ~TransferWatch();
    TransferWatch(const TransferWatch&) = delete;
    TransferWatch& operator=(const TransferWatch&) = delete;

    TransferFacts Facts(CURLcode rc) const;
    const std::string& url() const { return m_url; }

private:
    CURL* m_curl;
    std::string m_url;
    std::string m_proxy;
    std::string m_proxyVariable;
    char m_error[CURL_ERROR_SIZE] = {};

public:
    // Filled by the verify callback during the handshake.
    bool m_bIssuerNamed = false;
};

// "https://host:port" of an address, without user information or path: the
// place a cause names.
std::string OriginOf(const std::string& url);

#pragma once
// How a step that can fail ended, as a value made where it happened: a domain,
// the domain's code and what to name. OutcomeWords.h turns it into the words the
// command line and the window show and the command line's exit code, so no
// caller invents its own message or parses one back.
#include <string>

enum class OutcomeDomain {
    kNone,      // it went well
    kTransfer,  // the line to the service: code is a TransferCode
    kHttp,      // an answer with an error status: code is the status
    kProxy,     // the proxy on the way: code is a ProxyCode, status its CONNECT answer
    kTls,       // the encrypted connection: code is a TlsCode
    kAddress,   // an address the program does not go to: code is an AddressCode
    kContent,   // an answer came but is not the service's: code is a ContentCode
    kLimit,     // a bound ended it: code is a LimitCode, text names the bound
    kWrite,     // the local file: code is a WriteCode
    kArchive,   // the package archive: code and words are the archive reader's
    kDeploy,    // placing files in the game: code and words are the deployer's
};

enum class TransferCode { kRefused = 1, kHostNotFound, kTimedOut, kConnectionLost, kOther };
enum class ProxyCode { kUnreachable = 1, kHostNotFound, kTunnelRefused, kOther };
enum class TlsCode {
    kUntrusted = 1,     // no trusted authority vouches for the certificate
    kCaFileUnusable,    // the ca_file setting names a file that cannot be read
    kChainIncomplete,   // the server left out its intermediate certificate
    kExpired,           // the certificate is out of its validity
    kHostMismatch,      // the certificate names another host
    kNotTls,            // the port answered in plain text (HTTP on the HTTPS port)
    kHandshakeFailed,
};
enum class AddressCode { kNotHttps = 1, kRedirectToHttp };
enum class ContentCode { kUnreadable = 1, kHtmlPage };
enum class LimitCode { kTooLarge = 1, kTooSlow };
enum class WriteCode { kNoSpace = 1, kCannotWrite };

struct Outcome {
    OutcomeDomain domain = OutcomeDomain::kNone;
    int code = 0;
    int status = 0;       // the HTTP status that came with it (the proxy's for kProxy); 0: none
    std::string detail;   // the address it is about, as it may be shown (no password)
    std::string proxy;    // kProxy: the proxy's address and the variable that named it
    std::string text;     // the library's own words, a bound's cause, a file, a redirect's target

    bool ok() const { return domain == OutcomeDomain::kNone; }

    static Outcome Transfer(TransferCode code, std::string detail, std::string text = {});
    static Outcome Http(int status, std::string detail);
    static Outcome Proxy(ProxyCode code, std::string proxy, std::string detail, int status = 0, std::string text = {});
    static Outcome Tls(TlsCode code, std::string detail, std::string text = {});
    static Outcome Address(AddressCode code, std::string detail, std::string target = {});
    static Outcome Content(ContentCode code, std::string detail, int status = 0);
    static Outcome Limit(LimitCode code, std::string cause);
    static Outcome Write(WriteCode code, std::string text = {});
};

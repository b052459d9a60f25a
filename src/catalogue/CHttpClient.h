#pragma once
// Synchronous form POST and GET over HTTPS only (an address of any other
// scheme gives CURLE_UNSUPPORTED_PROTOCOL and a debugger line naming it; a
// redirect elsewhere than HTTPS fails), one fresh libcurl handle per call.
// Certificates are verified (the ca_file setting, else the system store).
// Limits: 10 s to connect, 60 s in all, and the answer's bytes (max_answer_mb).
// Redirects are followed; a redirected POST stays a POST with the same body.
#include <cstdint>
#include <string>

#include "outcome/Outcome.h"

class CHttpClient {
public:
    // Appends the answer body to `body`; returns the libcurl code (0 on success,
    // 2 when no handle could be made). An HTTP error status is not a failure:
    // it is left in responseCode. An answer larger than the answer limit (by its
    // Content-Length, before the body is read, or counted as it arrives) ends
    // with CURLE_FILESIZE_EXCEEDED, `body` holding at most the limit's bytes of
    // it, limitCause naming the limit and a debugger line saying so.
    int Post(const std::string& url, const std::string& params, std::string& body);
    int Get(const std::string& url, std::string& body);

    // HTTP status of the last request; 0 until one produced a status.
    int32_t responseCode = 0;
    // How the last request ended as a transfer: kNone when an answer of the
    // service came with a status below 400 (whether it reads is its reader's
    // to say), else the cause (an HTML page on a 2xx is not the service's).
    Outcome outcome;
    // Why a limit ended the last request ("the answer is larger than 64 MB
    // (max_answer_mb)"); empty when none did.
    std::string limitCause;

private:
    int Perform(const std::string& url, const std::string* params, std::string& body);
};

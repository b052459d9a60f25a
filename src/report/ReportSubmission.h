#pragma once
// Delivery of one report body: an HTTPS POST to the reporting service with an
// MD5 signature over the body, the service's ids and the signing key.
// The host and the key are settings ("report_host", "signing_key"); the key is
// never logged.
#include <string>
#include <string_view>

// The MD5 digest of `bytes` as 32 upper-case hex digits.
std::string Md5UpperHex(std::string_view bytes);

// MD5 over key, "qlhnamV", "|", "orvane", "|", body, key.
std::string ReportSignature(std::string_view body, std::string_view signingKey);

// Posts `body` with the headers "sign:", "ProjectId:" and "businessId:", in
// that order, within 5 seconds, verifying the server's certificate and name.
// True when the request completed without a transport error (any HTTP status
// counts as delivered). False, without sending, when the signing key or a
// usable report host is not set.
bool PostReport(const std::string& body);

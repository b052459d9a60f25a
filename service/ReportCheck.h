#pragma once
// What the report endpoint accepts: the three headers and the MD5 signature over
// key + "qlhnamV" + "|" + "orvane" + "|" + body + key, in upper-case hex.
#include <string>
#include <string_view>

namespace service {

enum class ReportVerdict {
    Accepted,
    MissingHeader,   // sign, ProjectId or businessId absent
    WrongProject,    // ProjectId or businessId not the expected value
    BadSignature,
    NoKey,           // the service has no signing key: nothing can be accepted
};

constexpr std::string_view kReportProjectId = "qlhnamV";
constexpr std::string_view kReportBusinessId = "orvane";

// MD5 of `bytes` as 32 upper-case hexadecimal digits.
std::string Md5UpperHex(std::string_view bytes);
// The signature the program must send for `body`.
std::string ReportSignature(std::string_view key, std::string_view body);

// `sign`, `projectId`, `businessId`: header values, nullptr when the header is absent.
ReportVerdict CheckReport(std::string_view key, const std::string* sign, const std::string* projectId,
                          const std::string* businessId, std::string_view body);

}  // namespace service

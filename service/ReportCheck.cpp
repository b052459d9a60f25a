/*
 * Decides whether a report is accepted by recomputing its signature from the key and body and
 * comparing it with the one sent. Presence, project and key are checked first, so a digest is
 * computed only for requests that pass those.
 */
#include "service/ReportCheck.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace service {

std::string Md5UpperHex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr)) return {};
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half goes first, so byte 0xAF becomes "AF".
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

std::string ReportSignature(std::string_view key, std::string_view body) {
    std::string signed_;
    // The extra 16 covers the two ids and two bars, 7 + 6 + 2 = 15 characters.
    signed_.reserve(key.size() * 2 + body.size() + 16);
    signed_.append(key).append(kReportProjectId).append("|").append(kReportBusinessId).append("|");
    signed_.append(body).append(key);
    return Md5UpperHex(signed_);
}

ReportVerdict CheckReport(std::string_view key, const std::string* sign, const std::string* projectId,
                          const std::string* businessId, std::string_view body) {
    if (!sign || !projectId || !businessId) return ReportVerdict::MissingHeader;
    if (*projectId != kReportProjectId || *businessId != kReportBusinessId) return ReportVerdict::WrongProject;
    if (key.empty()) return ReportVerdict::NoKey;
    const std::string expected = ReportSignature(key, body);
    // The sizes must match before CRYPTO_memcmp reads that many bytes from both; its running time
    // does not depend on where they differ.
    if (sign->size() != expected.size() || CRYPTO_memcmp(sign->data(), expected.data(), expected.size()) != 0)
        return ReportVerdict::BadSignature;
    return ReportVerdict::Accepted;
}

}  // namespace service

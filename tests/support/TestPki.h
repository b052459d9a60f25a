#pragma once
// A certificate authority and a server certificate for "localhost" and
// 127.0.0.1, made with OpenSSL for one test run and written as PEM files.
#include <filesystem>
#include <string>

namespace testsupport {

struct PkiFiles {
    std::filesystem::path caCert;      // the authority the client trusts
    std::filesystem::path serverCert;  // leaf certificate, signed by the authority
    std::filesystem::path serverKey;
};

// Writes ca.pem, server.pem and server-key.pem into `folder` (created when missing).
// `commonName` tells two authorities apart. Returns false when OpenSSL fails.
bool MakePki(const std::filesystem::path& folder, PkiFiles& files,
             const std::string& commonName = "KZ Test CA");

}  // namespace testsupport

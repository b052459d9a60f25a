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
    std::filesystem::path serverChain;  // MakeChainedPki: the leaf followed by its intermediate
};

// Writes ca.pem, server.pem and server-key.pem into `folder` (created when missing).
// `commonName` tells two authorities apart. Returns false when OpenSSL fails.
bool MakePki(const std::filesystem::path& folder, PkiFiles& files,
             const std::string& commonName = "KZ Test CA");

// A root authority, an intermediate below it and a leaf for "localhost" signed
// by the intermediate, naming where its issuer is found (caIssuers), as a
// public authority's are: serverCert holds the leaf alone (a server that
// leaves its intermediate out), serverChain the leaf and the intermediate.
bool MakeChainedPki(const std::filesystem::path& folder, PkiFiles& files);

}  // namespace testsupport

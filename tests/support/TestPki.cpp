/*
 * Makes throwaway RSA keys and X.509 certificates with OpenSSL and writes them as PEM files for
 * TLS tests. MakePki has an authority sign the server certificate directly; MakeChainedPki puts an
 * intermediate between them and also writes a chain file. Both make keys first, then certificates
 * from the authority down, since a signature needs the issuer's name and key, and write files
 * last. The authorities' private keys stay in memory and are gone on return, so nothing more can
 * be signed under them.
 */
#include "support/TestPki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace testsupport {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr MakeKey() {
    return KeyPtr(EVP_RSA_gen(2048), EVP_PKEY_free);
}

// The context lets values be derived from the certificates: "hash" is computed from the public key
// of cert, so that key must be set first. X509_add_ext stores a copy, hence the free; a value
// OpenSSL cannot parse adds nothing.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext) {
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

// Without an issuer the certificate names itself as issuer, so issuerKey must be its own key; with
// one, it becomes a server certificate signed by that authority.
CertPtr MakeCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    CertPtr cert(X509_new(), X509_free);
    // The field counts from zero: 2 means version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                               -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (!issuer) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE");
        AddExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // The signature covers the extensions, so it comes after them.
    if (!X509_sign(cert.get(), issuerKey, EVP_sha256())) return CertPtr(nullptr, X509_free);
    return cert;
}

// An authority below `root`, as public authorities sign servers' certificates.
CertPtr MakeIntermediate(EVP_PKEY* key, X509* root, EVP_PKEY* rootKey) {
    CertPtr cert(X509_new(), X509_free);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 3);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365);
    X509_set_pubkey(cert.get(), key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("KZ Test Intermediate CA"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(root));
    // pathlen:0 lets this authority sign server certificates but no further authority.
    AddExtension(cert.get(), root, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    AddExtension(cert.get(), root, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert.get(), root, NID_subject_key_identifier, "hash");
    if (!X509_sign(cert.get(), rootKey, EVP_sha256())) return CertPtr(nullptr, X509_free);
    return cert;
}

// Pass one of cert and key and null for the other; cert wins when both are given. The key is
// written without a passphrase, so a server can load it unattended.
bool WritePem(const std::filesystem::path& file, X509* cert, EVP_PKEY* key) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    bool ok = cert ? PEM_write_X509(out, cert)
                   : PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    return ok;
}

}  // namespace

bool MakePki(const std::filesystem::path& folder, PkiFiles& files, const std::string& commonName) {
    std::error_code ec;
    // A folder that cannot be made is not reported here but by the first WritePem, whose file
    // fails to open.
    std::filesystem::create_directories(folder, ec);
    KeyPtr caKey = MakeKey();
    KeyPtr serverKey = MakeKey();
    if (!caKey || !serverKey) return false;
    CertPtr ca = MakeCert(caKey.get(), commonName.c_str(), nullptr, caKey.get(), 1);
    if (!ca) return false;
    CertPtr server = MakeCert(serverKey.get(), "localhost", ca.get(), caKey.get(), 2);
    if (!server) return false;
    files.caCert = folder / "ca.pem";
    files.serverCert = folder / "server.pem";
    files.serverKey = folder / "server-key.pem";
    return WritePem(files.caCert, ca.get(), nullptr) &&
           WritePem(files.serverCert, server.get(), nullptr) &&
           WritePem(files.serverKey, nullptr, serverKey.get());
}

bool MakeChainedPki(const std::filesystem::path& folder, PkiFiles& files) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    KeyPtr rootKey = MakeKey();
    KeyPtr middleKey = MakeKey();
    KeyPtr serverKey = MakeKey();
    if (!rootKey || !middleKey || !serverKey) return false;
    CertPtr root = MakeCert(rootKey.get(), "KZ Test Root CA", nullptr, rootKey.get(), 1);
    if (!root) return false;
    CertPtr middle = MakeIntermediate(middleKey.get(), root.get(), rootKey.get());
    if (!middle) return false;
    // Signed below, so the extension goes in before the signature.
    CertPtr server(nullptr, X509_free);
    {
        server = MakeCert(serverKey.get(), "localhost", middle.get(), middleKey.get(), 4);
        if (!server) return false;
        AddExtension(server.get(), middle.get(), NID_info_access, "caIssuers;URI:http://pki.example/intermediate.crt");
        // MakeCert has signed already; the added extension makes that signature stale, so the
        // certificate is signed again with the same key.
        if (!X509_sign(server.get(), middleKey.get(), EVP_sha256())) return false;
    }
    files.caCert = folder / "root.pem";
    files.serverCert = folder / "leaf.pem";
    files.serverKey = folder / "leaf-key.pem";
    files.serverChain = folder / "leaf-and-intermediate.pem";
    if (!WritePem(files.caCert, root.get(), nullptr) || !WritePem(files.serverCert, server.get(), nullptr) ||
        !WritePem(files.serverKey, nullptr, serverKey.get()))
        return false;
    FILE* chain = std::fopen(files.serverChain.c_str(), "wb");
    if (!chain) return false;
    // The server's certificate comes first, then its issuer, the order TLS sends them in. The root
    // is left out because the client must already have it.
    const bool ok = PEM_write_X509(chain, server.get()) && PEM_write_X509(chain, middle.get());
    std::fclose(chain);
    return ok;
}

}  // namespace testsupport

#pragma once
// The service's state folder (git-ignored <repo>/.state by default), made once:
//   pki/ca.pem, pki/server.pem, pki/server-key.pem  the local authority and the
//                                                   localhost / 127.0.0.1 certificate
//   signing_key                                     20 random characters A-Z 0-9, mode 0600
//   data/                                           the demo catalogue
//   reports.log                                     accepted reports (appended by the service)
// Parts already present are kept, so running the setup again changes nothing.
#include <filesystem>
#include <string>

namespace service {

struct StateFolder {
    std::filesystem::path root;

    std::filesystem::path caFile() const { return root / "pki" / "ca.pem"; }
    std::filesystem::path certFile() const { return root / "pki" / "server.pem"; }
    std::filesystem::path keyFile() const { return root / "pki" / "server-key.pem"; }
    std::filesystem::path signingKeyFile() const { return root / "signing_key"; }
    std::filesystem::path dataDir() const { return root / "data"; }
    std::filesystem::path reportLog() const { return root / "reports.log"; }

    // Makes every missing part; false with a message in `error` on failure.
    bool Prepare(int largePackageMb, std::string& error) const;
};

// A fresh signing key: 20 characters from A-Z and 0-9, from the system's random source.
std::string MakeSigningKey();
// Writes `key` to `file` with mode 0600; false on failure.
bool WriteSigningKey(const std::filesystem::path& file, const std::string& key);
// The key in `file` without surrounding blanks; empty when unreadable.
std::string ReadSigningKey(const std::filesystem::path& file);

}  // namespace service

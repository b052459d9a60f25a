/*
 * Prepares the folder a local service runs from and handles the signing key kept in it. Prepare
 * works through the directory, the certificates, the key and the demo data in that order, making
 * only what is missing and stopping at the first failure with a message. Its test for the key goes
 * through ReadSigningKey, so a missing file and a key of the wrong length both lead to a new one.
 */
#include "service/StateFolder.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "service/demo/DemoCatalogue.h"
#include "support/TestPki.h"

namespace service {

// Draws one random byte at a time until 20 characters are kept. Byte 37 gives index 1, 'B'; bytes
// 252 to 255 are thrown away and drawn again, since they would favour the first four letters. An
// empty result means the random source failed.
std::string MakeSigningKey() {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string key;
    while (key.size() < 20) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1) return {};
        if (byte < 252) key += kAlphabet[byte % 36];  // 252 = 7 * 36 keeps the draw even
    }
    return key;
}

bool WriteSigningKey(const std::filesystem::path& file, const std::string& key) {
    // The mode given to open counts only for a new file and is cut by the umask, so fchmod sets it
    // again for a file that already existed.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    const std::string line = key + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // close comes first in the condition so that the descriptor is released even after a failed or
    // short write.
    return ::close(fd) == 0 && ok;
}

std::string ReadSigningKey(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string key;
    in >> key;
    return key;
}

bool StateFolder::Prepare(int largePackageMb, std::string& error) const {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) {
        error = "cannot create " + root.string() + ": " + ec.message();
        return false;
    }
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    // One missing file of the three is enough to make the whole set again.
    if (!std::filesystem::exists(caFile()) || !std::filesystem::exists(certFile()) ||
        !std::filesystem::exists(keyFile())) {
        testsupport::PkiFiles files;
        if (!testsupport::MakePki(root / "pki", files, "KZDNFBox Local Service CA")) {
            error = "cannot make the certificates in " + (root / "pki").string();
            return false;
        }
        std::filesystem::permissions(keyFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, ec);
    }
    if (ReadSigningKey(signingKeyFile()).size() != 20) {
        const std::string key = MakeSigningKey();
        if (key.size() != 20 || !WriteSigningKey(signingKeyFile(), key)) {
            error = "cannot write " + signingKeyFile().string();
            return false;
        }
    }
    // The catalogue file is written last, so an interrupted run is repeated here. Once it exists,
    // a different largePackageMb has no effect.
    if (!std::filesystem::exists(dataDir() / "catalogue.json")) {
        DemoOptions options;
        options.largePackageMb = largePackageMb;
        if (!GenerateDemoCatalogue(dataDir(), options, error)) return false;
    }
    return true;
}

}  // namespace service

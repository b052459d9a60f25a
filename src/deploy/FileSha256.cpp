/*
 * Hashes a regular file in reads of up to 1 MiB, so memory use does not grow with the file. The
 * type check and the reads use the same descriptor, so both concern one file even if the path is
 * replaced meanwhile.
 */
#include "deploy/FileSha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

bool FileSha256(const std::filesystem::path& file, std::string& hex, uint64_t& size) {
    hex.clear();
    size = 0;
    // Non-blocking, and regular files only: a FIFO in a file's place must not stall the program.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> buffer(1 << 20);
    while (ok) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A signal interrupted the read before any byte arrived; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        // Counted from the bytes hashed, not taken from fstat, so size and digest describe the
        // same content.
        size += static_cast<uint64_t>(n);
        ok = EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(n)) == 1;
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed read leaves `hex` empty, but `size` keeps the bytes counted so far.
    if (!ok || EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return false;
    static const char kHex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x3f becomes "3f".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return true;
}

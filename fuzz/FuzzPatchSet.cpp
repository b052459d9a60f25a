// The readers of patch sets: the share code and the set file. The first byte
// picks how the rest reaches them: as a code or a file's text as it is, or as
// a code body sealed with a right checksum (raw, or deflated first) so that
// the unpacking behind the check is reached too. Whatever is read must be a
// set the readers accept and must come back equal through both writers.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "selection/PatchSetFile.h"
#include "selection/ShareCode.h"

namespace {

std::string Base64Url(const std::string& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        for (bits += 8; bits >= 6;) out += alphabet[(buffer >> (bits -= 6)) & 0x3f];
    }
    if (bits > 0) out += alphabet[(buffer << (6 - bits)) & 0x3f];
    return out;
}

std::string RawDeflate(const std::string& bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string Sealed(const std::string& body) {
    const std::string head = "KZSET1." + Base64Url(body);
    return head + "." + ShareCodeChecksum(head);
}

void CheckRead(const PatchSet& set) {
    if (!PatchSetProblem(set).empty()) std::abort();
    PatchSet again;
    SetReadError error;
    if (!DecodeShareCode(EncodeShareCode(set), again, error) || !(again == set)) std::abort();
    if (!ReadPatchSetFile(WritePatchSetFile(set), again, error) || !(again == set)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    PatchSet set;
    SetReadError error;
    bool read = false;
    switch (data[0] % 4) {
        case 0: read = DecodeShareCode(rest, set, error); break;
        case 1: read = ReadPatchSetFile(rest, set, error); break;
        case 2: read = DecodeShareCode(Sealed(rest), set, error); break;
        default: read = DecodeShareCode(Sealed(RawDeflate(rest)), set, error); break;
    }
    if (read) {
        CheckRead(set);
    } else if (error.failure == SetReadFailure::None || !set.patches.empty()) {
        std::abort();  // a refusal always says why and keeps nothing
    }
    return 0;
}

/*
 * Turns a patch set into one line of text and back. Encoding packs the records into bytes,
 * deflates them, writes them as base64url behind the prefix and version, and appends a CRC of all
 * that. Decoding strips blanks and goes the other way: the version is read first, the checksum
 * compared next and the body unpacked last. Pack and Unpack must agree on the order of fields, and
 * kAlphabet and Base64Value on the digits, or codes stop reading back.
 */
#include "selection/ShareCode.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr size_t kCheckDigits = 8;
// What the packed form of the largest set can take, with room to spare.
constexpr size_t kMaxPackedBytes =
    patchset::kMaxPatches * (5 + 1 + 2 + patchset::kMaxVersionBytes + 2 + patchset::kMaxNameBytes) + 8;
constexpr uint8_t kPinned = 1;

// ---- packing: LEB128 numbers and length-prefixed texts ----

void PutNumber(std::string& out, uint64_t value) {
    // Seven bits go out at a time, lowest first, with the top bit set while more follow: 1003
    // becomes 0xEB 0x07.
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7f) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

void PutText(std::string& out, const std::string& text) {
    PutNumber(out, text.size());
    out += text;
}

struct Reader {
    std::string_view bytes;
    size_t pos = 0;

    bool Number(uint64_t& value, uint64_t max) {
        value = 0;
        // Five bytes are the most a number may take, 35 bits, which is enough for the 32-bit
        // limits; a fifth byte that still asks for more is refused.
        for (int shift = 0; shift < 35; shift += 7) {
            if (pos == bytes.size()) return false;
            const auto byte = static_cast<uint8_t>(bytes[pos++]);
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return value <= max;
        }
        return false;
    }
    bool Text(std::string& text, size_t max) {
        uint64_t size = 0;
        // The size is compared with what is left rather than added to pos, so no addition can
        // overflow, and nothing is copied before both limits hold.
        if (!Number(size, max) || size > bytes.size() - pos) return false;
        text.assign(bytes.substr(pos, size));
        pos += size;
        return true;
    }
};

// Writes the count, then id, flags byte, version and name for each patch, in the order Unpack
// reads them. Ids must not be negative: the cast would make a ten-byte number, which
// Reader::Number refuses.
std::string Pack(const PatchSet& set) {
    std::string out;
    PutNumber(out, set.patches.size());
    for (const SetPatch& patch : set.patches) {
        PutNumber(out, static_cast<uint64_t>(patch.id));
        out += static_cast<char>(patch.pinned ? kPinned : 0);
        PutText(out, patch.version);
        PutText(out, patch.name);
    }
    return out;
}

// Empty when `packed` is a whole set, else what is wrong; TooLarge in `tooLarge`.
std::string Unpack(std::string_view packed, PatchSet& set, bool& tooLarge) {
    Reader in{packed};
    uint64_t count = 0;
    if (!in.Number(count, UINT32_MAX)) return "the patch count cannot be read";
    if (count > patchset::kMaxPatches) {
        tooLarge = true;
        return "it holds more than " + std::to_string(patchset::kMaxPatches) + " patches";
    }
    for (uint64_t i = 0; i < count; ++i) {
        SetPatch patch;
        uint64_t id = 0;
        // The second test makes sure a flags byte is there to read.
        if (!in.Number(id, INT32_MAX) || in.pos == packed.size()) return "patch " + std::to_string(i + 1) + " is cut short";
        const auto flags = static_cast<uint8_t>(packed[in.pos++]);
        // Bits other than kPinned are refused, not dropped: 2 or 3 fails, 0 and 1 pass.
        if (flags & ~kPinned) return "patch " + std::to_string(i + 1) + " has flags this format does not know";
        if (!in.Text(patch.version, patchset::kMaxVersionBytes) || !in.Text(patch.name, patchset::kMaxNameBytes))
            return "patch " + std::to_string(i + 1) + " is cut short or too long";
        patch.id = static_cast<int32_t>(id);
        patch.pinned = flags & kPinned;
        set.patches.push_back(std::move(patch));
    }
    if (in.pos != packed.size()) return "bytes follow the last patch";
    return PatchSetProblem(set);
}

// ---- deflate ----

std::string Deflate(const std::string& bytes) {
    z_stream stream{};
    // Negative window bits ask zlib for raw deflate, with no header or trailer; Inflate must use
    // the same -15.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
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

enum class InflateResult { kOk, kBroken, kTooLarge };

// Unpacks at most `max` bytes, a piece at a time so that a small code costs
// little; a stream that does not end where the body does is broken.
InflateResult Inflate(const std::string& packed, size_t max, std::string& out) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) return InflateResult::kBroken;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    out.clear();
    int rc = Z_OK;
    char piece[4096];
    // The size test runs after each piece, so output goes past `max` by at most one piece, 4096
    // bytes, before the loop stops.
    while (rc == Z_OK && out.size() <= max) {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof piece;
        rc = inflate(&stream, Z_NO_FLUSH);
        out.append(piece, sizeof piece - stream.avail_out);
        if (rc == Z_BUF_ERROR && stream.avail_in == 0) break;  // the input ended before the stream did
    }
    // Bytes left after the stream's end make the body broken too, even though the stream itself is
    // whole.
    const bool consumedAll = stream.avail_in == 0;
    inflateEnd(&stream);
    if (out.size() > max) return InflateResult::kTooLarge;
    if (rc != Z_STREAM_END || !consumedAll) return InflateResult::kBroken;
    return InflateResult::kOk;
}

// ---- base64url without padding ----

std::string ToBase64Url(const std::string& bytes) {
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(buffer >> bits) & 0x3f];
        }
    }
    // The last 2 or 4 bits are filled up with zeros on the right: the byte 0x4D gives 010011 and
    // 010000, so "TQ".
    if (bits > 0) out += kAlphabet[(buffer << (6 - bits)) & 0x3f];
    return out;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

bool FromBase64Url(std::string_view text, std::string& bytes) {
    // One digit over a multiple of four adds only 6 bits, which no number of whole bytes produces.
    if (text.size() % 4 == 1) return false;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int value = Base64Value(c);
        if (value < 0) return false;
        buffer = (buffer << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    return true;
}

std::string CheckDigits(std::string_view text) {
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    char digits[kCheckDigits + 1];
    // Zero padding keeps the length at kCheckDigits, and the mask drops whatever a wider uLong
    // might carry.
    std::snprintf(digits, sizeof digits, "%08lx", crc & 0xffffffffUL);
    return digits;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    for (char c : text)
        if (!IsBlank(c)) out += c;
    return out;
}

// Returns false so that a refusal is one return statement, and empties the set so that a failed
// read leaves nothing of the caller's old one.
bool Fail(PatchSet& set, SetReadError& error, SetReadFailure failure, std::string detail) {
    set = PatchSet();
    error = {failure, std::move(detail)};
    return false;
}

}  // namespace

std::string EncodeShareCode(const PatchSet& set) { return PackedShareCode(Pack(set)); }

std::string SealedShareCode(std::string_view body) {
    const std::string head =
        std::string(kShareCodePrefix) + std::to_string(kShareCodeFormat) + "." + ToBase64Url(std::string(body));
    return head + "." + CheckDigits(head);
}

std::string PackedShareCode(const std::string& packed) { return SealedShareCode(Deflate(packed)); }

std::string ShareCodeChecksum(std::string_view head) { return CheckDigits(head); }

bool LooksLikeShareCode(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    return text.substr(start, sizeof kShareCodePrefix - 1) == kShareCodePrefix;
}

bool DecodeShareCode(std::string_view given, PatchSet& set, SetReadError& error) {
    error = {};
    if (given.size() > patchset::kMaxCodeChars)
        return Fail(set, error, SetReadFailure::TooLarge,
                    "the code is longer than " + std::to_string(patchset::kMaxCodeChars) + " characters");
    // The checksum was computed over text without blanks, so they must go before it is compared.
    const std::string text = WithoutBlanks(given);
    const size_t prefix = sizeof kShareCodePrefix - 1;
    if (text.compare(0, prefix, kShareCodePrefix) != 0)
        return Fail(set, error, SetReadFailure::NotASet, "a share code begins with " + std::string(kShareCodePrefix));
    size_t digitsEnd = prefix;
    // Nine digits at most keep the number within a 32-bit long for std::stol below; a tenth digit
    // then fails the test for the dot.
    while (digitsEnd < text.size() && digitsEnd < prefix + 9 && text[digitsEnd] >= '0' && text[digitsEnd] <= '9')
        ++digitsEnd;
    if (digitsEnd == text.size()) return Fail(set, error, SetReadFailure::Truncated, "it ends after its prefix");
    if (digitsEnd == prefix || text[digitsEnd] != '.')
        return Fail(set, error, SetReadFailure::NotASet, "no format version follows " + std::string(kShareCodePrefix));
    const long format = std::stol(text.substr(prefix, digitsEnd - prefix));
    // A newer format may arrange the rest differently, so it is reported before the checksum or
    // body is looked at.
    if (format > kShareCodeFormat)
        return Fail(set, error, SetReadFailure::NewerFormat,
                    "format " + std::to_string(format) + "; this program reads format " +
                        std::to_string(kShareCodeFormat));
    if (format < 1) return Fail(set, error, SetReadFailure::NotASet, "format 0 is no share code format");
    const size_t lastDot = text.rfind('.');
    // rfind finds at least the dot after the version; if it is that same one, the checksum part is
    // gone, as in "KZSET1.abc". More than eight digits pass here and fail the comparison below.
    if (lastDot == digitsEnd || text.size() - lastDot - 1 < kCheckDigits)
        return Fail(set, error, SetReadFailure::Truncated, "its checksum is missing or incomplete");
    const std::string_view head(text.data(), lastDot);
    if (text.compare(lastDot + 1, std::string::npos, CheckDigits(head)) != 0)
        return Fail(set, error, SetReadFailure::Damaged, "");
    std::string packed, bytes;
    // The checksum has matched by now, so a bad body was sealed that way and counts as Invalid,
    // not Damaged.
    if (!FromBase64Url(head.substr(digitsEnd + 1), packed))
        return Fail(set, error, SetReadFailure::Invalid, "its body is not base64url");
    switch (Inflate(packed, kMaxPackedBytes, bytes)) {
        case InflateResult::kOk: break;
        case InflateResult::kTooLarge:
            return Fail(set, error, SetReadFailure::TooLarge, "it unpacks to more than any set may hold");
        case InflateResult::kBroken: return Fail(set, error, SetReadFailure::Invalid, "its body does not unpack");
    }
    // Filled apart from `set`, which receives the patches only once all of them are accepted.
    PatchSet read;
    bool tooLarge = false;
    if (std::string problem = Unpack(bytes, read, tooLarge); !problem.empty())
        return Fail(set, error, tooLarge ? SetReadFailure::TooLarge : SetReadFailure::Invalid, problem);
    set = std::move(read);
    return true;
}

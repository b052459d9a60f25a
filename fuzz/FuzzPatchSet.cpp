// The readers of patch sets: the share code and the set file. The first byte
// picks how the rest reaches them: as a code or a file's text as it is, or as
// a code body sealed with a right checksum (raw, or deflated first) so that
// the unpacking behind the check is reached too. Whatever is read must be a
// set the readers accept and must come back equal through both writers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "selection/PatchSetFile.h"
#include "selection/ShareCode.h"

namespace {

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
        case 2: read = DecodeShareCode(SealedShareCode(rest), set, error); break;
        default: read = DecodeShareCode(PackedShareCode(rest), set, error); break;
    }
    if (read) {
        CheckRead(set);
    } else if (error.failure == SetReadFailure::None || !set.patches.empty()) {
        std::abort();  // a refusal always says why and keeps nothing
    }
    return 0;
}

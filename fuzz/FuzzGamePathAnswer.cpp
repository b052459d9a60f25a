// The game-path service's answer, unwrapped to the game folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/GamePathQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameFolderFromAnswer(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

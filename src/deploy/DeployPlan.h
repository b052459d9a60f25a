#pragma once
// What a change of the game comes to, worked out before anything is written:
// from the ledger as it will be and what the touched files of ImagePacks2 hold
// now, the file operations that make the game hold what the ledger says. Pure:
// it reads and writes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "deploy/CDeployLedger.h"

struct DiskFile {
    bool exists = false;
    std::string sha256;  // empty when it is not a readable regular file
    uint64_t size = 0;
};

// A file of ImagePacks2 that a change takes part in.
struct TouchedFile {
    std::string name;  // as it is (or will be) named in ImagePacks2
    DiskFile disk;     // what it holds now
    std::string gameSha256;  // the game's own file under the layers; empty: none
    uint64_t gameSize = 0;
};

struct GameFileOp {
    std::string name;
    std::string sha256;  // the bytes to put there (kept/<sha256>); empty: delete the file
    uint64_t size = 0;
};

// For each touched file: the top layer of its stack in `after`, else (no patch
// places it any more) the game's own file, else nothing. No operation where the
// file already holds those bytes.
std::vector<GameFileOp> PlanGameFiles(const CDeployLedger& after, const std::vector<TouchedFile>& touched);

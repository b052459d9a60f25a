// A process for the crash tests: deploys, updates or removes a patch with the
// real deployer, so that the test can kill it at any moment, or has it kill
// itself at an exact stage of the change.
//   deploy_crash_child deploy DATA GAME SOURCE ID [STAGE N]
//   deploy_crash_child update DATA GAME SOURCE ID VERSION [STAGE N]
//   deploy_crash_child remove DATA ID
// STAGE is kept, journaled, placed (after N file operations; 0: the last) or
// recorded (the ledger saved, the journal not yet dropped).
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deploy/CGameDeployer.h"

namespace {

// Ends the process with SIGKILL when the change reaches `stage` (and `count` files).
void StopAt(CGameDeployer& deployer, const std::string& stage, size_t count) {
    deployer.SetProgress([stage, count](RunStage at, size_t done, size_t total) {
        const bool reached = (stage == "kept" && at == RunStage::BytesKept) ||
                             (stage == "journaled" && at == RunStage::Journaled) ||
                             (stage == "placed" && at == RunStage::FilePlaced && done == (count ? count : total)) ||
                             (stage == "recorded" && at == RunStage::Recorded);
        if (reached) raise(SIGKILL);
    });
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    if ((args.size() == 5 || args.size() == 7) && args[0] == "deploy") {
        CGameDeployer deployer(args[1]);
        if (args.size() == 7) StopAt(deployer, args[5], std::stoul(args[6]));
        DeployPackage package{std::stoi(args[4]), "crash", "1", args[3]};
        if (deployer.Deploy(package, args[2], error)) return 0;
    } else if ((args.size() == 6 || args.size() == 8) && args[0] == "update") {
        CGameDeployer deployer(args[1], args[2]);
        if (args.size() == 8) StopAt(deployer, args[6], std::stoul(args[7]));
        DeployPackage package{std::stoi(args[4]), "crash", args[5], args[3]};
        if (deployer.Update(package, error)) return 0;
    } else if (args.size() == 3 && args[0] == "remove") {
        std::vector<RemovedFile> removed;
        std::vector<int32_t> notDeployed;
        if (CGameDeployer(args[1]).Remove({std::stoi(args[2])}, removed, notDeployed, error)) return 0;
    } else {
        error = "usage: deploy DATA GAME SOURCE ID [STAGE N] | update DATA GAME SOURCE ID VERSION [STAGE N] | remove DATA ID";
    }
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

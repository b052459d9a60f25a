// A process for the crash tests: deploys a package or removes a patch with the
// real deployer, so that the test can kill it at any moment.
//   deploy_crash_child deploy DATA GAME SOURCE ID
//   deploy_crash_child remove DATA ID
#include <cstdio>
#include <string>
#include <vector>

#include "deploy/CGameDeployer.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    if (args.size() == 5 && args[0] == "deploy") {
        DeployPackage package{std::stoi(args[4]), "crash", "1", args[3]};
        if (CGameDeployer(args[1]).Deploy(package, args[2], error)) return 0;
    } else if (args.size() == 3 && args[0] == "remove") {
        std::vector<RemovedFile> removed;
        std::vector<int32_t> notDeployed;
        if (CGameDeployer(args[1]).Remove({std::stoi(args[2])}, removed, notDeployed, error)) return 0;
    } else {
        error = "usage: deploy DATA GAME SOURCE ID | remove DATA ID";
    }
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

#pragma once
// The command line of kzdnfbox-service:
//   kzdnfbox-service setup --state DIR [--large-mb N]
//   kzdnfbox-service generate --out DIR [--large-mb N]
//   kzdnfbox-service serve [--state DIR] [--data DIR] [--cert FILE --key FILE]
//       [--bind ADDR] [--port N] [--gamepath-port N] [--signing-key-file FILE]
//       [--report-log FILE] [--public-origin URL] [--fault SPEC]... [--untrusted-cert]
//       [--control] [--threads N] [--line RTT_MS,KBIT_S]
#include <string>
#include <utility>
#include <vector>

#include "service/StandInService.h"

namespace service {

struct CommandLine {
    enum class Command { Help, Setup, Generate, Serve } command = Command::Help;
    std::filesystem::path state;       // setup, and serve's defaults
    std::filesystem::path out;         // generate
    int largePackageMb = 40;
    int toolCount = 0;  // generate: the catalogue filled up to this many tools
    ServiceConfig config;              // serve
    std::filesystem::path signingKeyFile;
    std::vector<std::pair<std::string, Fault>> faults;
    bool untrustedCert = false;

    // False with a message in `error` for an unknown flag or a bad value.
    bool Parse(const std::vector<std::string>& args, std::string& error);
    static const char* Usage();
};

}  // namespace service

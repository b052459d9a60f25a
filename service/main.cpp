// kzdnfbox-service: the stand-in catalogue, game-path and report service on
// loopback, and the maker of its state folder and demo catalogue.
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <iostream>

#include "service/CommandLine.h"
#include "service/StandInService.h"
#include "service/StateFolder.h"
#include "service/demo/DemoCatalogue.h"
#include "support/TestPki.h"

namespace {

using service::CommandLine;

// Returns 1 so that callers can pass it on as the exit status; a command line that does not parse
// ends with 2 instead.
int Fail(const std::string& message) {
    std::cerr << "kzdnfbox-service: " << message << "\n";
    return 1;
}

// Fills what serve was not told from the state folder and the environment.
bool CompleteServeConfig(CommandLine& line, std::string& error) {
    service::ServiceConfig& config = line.config;
    if (!line.state.empty()) {
        service::StateFolder state{line.state};
        // The state folder fills only what is still empty, so a path given on the command line
        // wins over it.
        if (config.dataDir.empty()) config.dataDir = state.dataDir();
        if (config.certFile.empty()) config.certFile = state.certFile();
        if (config.keyFile.empty()) config.keyFile = state.keyFile();
        if (config.reportLog.empty()) config.reportLog = state.reportLog();
        if (line.signingKeyFile.empty()) line.signingKeyFile = state.signingKeyFile();
    }
    // With untrustedCert the certificate paths may be missing here, because Serve makes them
    // afterwards. The data folder is needed either way.
    if (config.dataDir.empty() || (!line.untrustedCert && (config.certFile.empty() || config.keyFile.empty()))) {
        error = "serve needs --state DIR, or --data DIR with --cert FILE and --key FILE";
        return false;
    }
    // The key file is asked first; the environment counts only if the key is still empty after
    // that. Ending with no key at all is no error: Serve starts and prints a notice.
    if (!line.signingKeyFile.empty()) config.signingKey = service::ReadSigningKey(line.signingKeyFile);
    if (config.signingKey.empty())
        if (const char* fromEnv = getenv("KZDNFBOX_SIGNING_KEY")) config.signingKey = fromEnv;
    return true;
}

int Serve(CommandLine& line) {
    std::string error;
    if (!CompleteServeConfig(line, error)) return Fail(error);
    std::filesystem::path untrustedDir;
    if (line.untrustedCert) {
        // mkdtemp replaces the X characters in place, so it needs a writable string, which then
        // holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "kzservice-untrusted-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return Fail("cannot make a folder for the untrusted certificate");
        untrustedDir = pattern;
        testsupport::PkiFiles files;
        if (!testsupport::MakePki(untrustedDir, files, "KZ Untrusted CA")) return Fail("cannot make a certificate");
        // Replaces the certificate and key paths even if they were given or came from the state
        // folder.
        line.config.certFile = files.serverCert;
        line.config.keyFile = files.serverKey;
    }

    // Signals are taken by sigwait below, not by whichever thread they hit. A shell
    // may have started us with them ignored, and ignored signals never reach sigwait.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before the server exists, because new threads inherit the mask of the thread that
    // makes them. A thread with these signals unblocked could take one with its default action and
    // end the process before Stop and the folder removal below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a connection the peer has closed then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    service::StandInService server(line.config);
    // Faults are set before Start, so the first request already meets them.
    for (const auto& [path, fault] : line.faults) server.faults().Set(path, fault);
    server.SetPrintRangeRequests(true);
    if (!server.Start(error)) {
        // A failed start returns early, so the folder for the untrusted certificate has to be
        // removed here as well.
        if (!untrustedDir.empty()) std::filesystem::remove_all(untrustedDir);
        return Fail(error);
    }
    std::printf("kzdnfbox-service listening: catalogue %s (reports and files too; bound to %s:%d)\n",
                server.origin().c_str(), line.config.bindAddress.c_str(), server.port());
    if (server.gamePathPort() > 0)
        std::printf("kzdnfbox-service listening: gamepath %s\n", server.gamePathOrigin().c_str());
    if (line.config.signingKey.empty())
        std::printf("kzdnfbox-service: no signing key; every report will be refused\n");
    if (line.untrustedCert) std::printf("kzdnfbox-service: serving a certificate of an untrusted authority\n");
    std::printf("kzdnfbox-service: ready (SIGINT or SIGTERM stops it)\n");
    // Output to a pipe is buffered in blocks; without the flush a program waiting for the ready
    // line would not see it while sigwait blocks.
    std::fflush(stdout);

    int signalNumber = 0;
    // Holds the main thread until one of the two signals arrives; both lead to the same orderly
    // stop.
    sigwait(&stopSignals, &signalNumber);
    std::printf("kzdnfbox-service: stopping\n");
    std::fflush(stdout);
    server.Stop();
    // Removed after Stop, so the certificate files stay in place as long as the server runs.
    if (!untrustedDir.empty()) std::filesystem::remove_all(untrustedDir);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    std::string error;
    // The program name in argv[0] is left out. Usage goes to stderr with status 2 here, but to
    // stdout with status 0 when help was asked for.
    if (!line.Parse(std::vector<std::string>(argv + 1, argv + argc), error)) {
        std::cerr << "kzdnfbox-service: " << error << "\n" << CommandLine::Usage();
        return 2;
    }
    switch (line.command) {
        case CommandLine::Command::Help:
            std::cout << CommandLine::Usage();
            return 0;
        case CommandLine::Command::Setup: {
            service::StateFolder state{line.state};
            if (!state.Prepare(line.largePackageMb, error)) return Fail(error);
            std::printf("kzdnfbox-service: state ready in %s (CA %s)\n", line.state.c_str(), state.caFile().c_str());
            return 0;
        }
        case CommandLine::Command::Generate: {
            service::DemoOptions options;
            options.largePackageMb = line.largePackageMb;
            options.toolCount = line.toolCount;
            if (!service::GenerateDemoCatalogue(line.out, options, error)) return Fail(error);
            std::printf("kzdnfbox-service: demo catalogue written to %s\n", line.out.c_str());
            return 0;
        }
        case CommandLine::Command::Serve:
            return Serve(line);
    }
    // Each case above returns, so this is reached only by a value the switch does not name.
    return 0;
}

// kzdnfbox-cli: the patch box without a window, over the program's own classes.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliExitCode.h"
#include "cli/CliHelp.h"
#include "platform/DebugOutput.h"
#include "platform/Settings.h"
#include "report/CReportSender.h"

namespace {

int RunCommand(const CliOptions& options, CliConsole& console) {
    switch (options.command) {
    case CliCommand::Tags: return RunTags(options, console);
    case CliCommand::Page: return RunPage(options, console);
    case CliCommand::Apply: return RunApply(options, console);
    case CliCommand::Clear: return RunClear(options, console);
    case CliCommand::Info: return RunInfo(options, console);
    case CliCommand::Status: return RunStatus(options, console);
    case CliCommand::Remove: return RunRemove(options, console);
    case CliCommand::Cache: return RunCache(options, console);
    case CliCommand::Export: return RunExport(options, console);
    case CliCommand::Import: return RunImport(options, console);
    case CliCommand::Verify: return RunVerify(options, console);
    case CliCommand::Repair: return RunRepair(options, console);
    case CliCommand::Prefer: return RunPrefer(options, console);
    case CliCommand::Pin:
    case CliCommand::Unpin: return RunPin(options, console);
    case CliCommand::Rollback: return RunRollback(options, console);
    case CliCommand::Updates: return RunUpdates(options, console);
    case CliCommand::Update: return RunUpdate(options, console);
    case CliCommand::Help:
    case CliCommand::Version:
    case CliCommand::None: break;
    }
    console.Out(CliUsageText());
    return kExitOk;
}

// --help, CMD --help and --version print and end before any setting is read.
bool PrintsOnly(const CliOptions& options) {
    if (options.command == CliCommand::Version) {
        std::printf("kzdnfbox-cli %s\n", ProgramVersion());
        return true;
    }
    if (options.command == CliCommand::Help && !options.help) {
        std::fputs(CliUsageText().c_str(), stdout);
        return true;
    }
    if (!options.help) return false;
    std::fputs(CliCommandUsageText(options.command).c_str(), stdout);
    return true;
}

// What was wrong with the settings, on stderr whether verbose or not; loading
// them also applies the code page.
void ShowSettingsProblems(CliConsole& console) {
    for (const std::string& problem : platform::Settings::Get().problems) console.Error(problem);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    CliOptions options;
    std::string error;
    if (!ParseCliOptions(args, options, error)) {
        CliConsole console(true);
        console.Error(error);
        console.Note("see \"kzdnfbox-cli --help\"");
        return kExitUsage;
    }
    if (PrintsOnly(options)) return kExitOk;
    if (options.verbose) platform::SetDebugEcho(true);
    CliConsole console(platform::DebugEcho());
    ShowSettingsProblems(console);
    // Made before the engine, so that it outlives the engine's worker.
    // What this run cannot send waits on disk for the next.
    // A peer that closes a kept connection must fail that transfer, not end the
    // program: the TLS layer writes with plain send(), which raises SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    CReportSender::UseProgramSpool();
    CReportSender& reports = CReportSender::GetInstance();
    int code = RunCommand(options, console);
    // What is still queued gets a moment; the rest waits in the spool.
    reports.Shutdown();
    return code;
}

// kzdnfbox-cli: the patch box without a window, over the program's own classes.
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliExitCode.h"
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
    case CliCommand::Help:
    case CliCommand::None: break;
    }
    console.Out(CliUsage());
    return kExitOk;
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
        console.Note(CliUsage());
        return kExitUsage;
    }
    CliConsole console(options.verbose);
    ShowSettingsProblems(console);
    // Made before the engine, so that it outlives the engine's worker.
    CReportSender& reports = CReportSender::GetInstance();
    int code = RunCommand(options, console);
    // What is still queued gets at most one report's time limit.
    reports.Shutdown();
    return code;
}

#pragma once
// The commands of kzdnfbox-cli. Each returns an exit code (CliExitCode.h) and
// tells the user on the console what went wrong; each sends the usage reports
// that the same step sends in the window.
#include <filesystem>

#include "cli/CliConsole.h"
#include "cli/CliOptions.h"
#include "deploy/CGameDeployer.h"
#include "deploy/GameRefusal.h"

#include <filesystem>
#include <vector>

class CDownloadModule;

// The first request of every run: the game's ids. kExitOk, or the failure code
// with its message (service not set, unreachable, or no "DNF_CN" game).
int ConnectCatalogue(CDownloadModule& engine, CliConsole& console);
// `message` about a catalogue answer that could not be used, followed by why:
// "<message>: the service answered HTTP status 404", "<message> (HTTP status
// 200): the answer is larger than 64 MB (max_answer_mb)", "... cannot be read".
std::string WithAnswerCause(const CDownloadModule& engine, const std::string& message);

// After a catalogue request: when the service gave no answer of its own (and
// none came from the cache), says why ("the catalogue service cannot be
// reached: <cause>", "... cannot be trusted: ...") and returns the cause's exit
// code; 0 when an answer came, for the caller to read.
int NoAnswerExit(const CDownloadModule& engine, CliConsole& console);

int RunTags(const CliOptions& options, CliConsole& console);
int RunPage(const CliOptions& options, CliConsole& console);
int RunApply(const CliOptions& options, CliConsole& console);
int RunClear(const CliOptions& options, CliConsole& console);
int RunInfo(const CliOptions& options, CliConsole& console);
int RunStatus(const CliOptions& options, CliConsole& console);
int RunRemove(const CliOptions& options, CliConsole& console);
int RunCache(const CliOptions& options, CliConsole& console);
int RunExport(const CliOptions& options, CliConsole& console);
int RunImport(const CliOptions& options, CliConsole& console);
int RunVerify(const CliOptions& options, CliConsole& console);
int RunRepair(const CliOptions& options, CliConsole& console);
int RunPrefer(const CliOptions& options, CliConsole& console);
int RunPin(const CliOptions& options, CliConsole& console);
int RunRollback(const CliOptions& options, CliConsole& console);
int RunUpdates(const CliOptions& options, CliConsole& console);
int RunUpdate(const CliOptions& options, CliConsole& console);

// The game folder the ledger's records are checked against (found as the
// window finds it); empty when the game is not found.
std::filesystem::path CurrentGameFolder();
// The exit code and message of a refused change of the game; kExitOk for none.
int RefuseChange(GameRefusal refusal, CliConsole& console);
// Installs the packages of the patches `ids` as apply does (the package map
// filled from the catalogue, the store reused); kExitOk, or the failure code
// with its message.
int InstallPackagesOf(const std::vector<int32_t>& ids, CliConsole& console);

// Points the engine at the answer cache as the options say: to fall back on
// (default), only (--offline, which also sends no report) or not at all
// (--no-cache).
void UseAnswerCache(CDownloadModule& engine, const CliOptions& options);
// The exit code of a catalogue command that ended with `code`: when it used
// cached answers, the line "offline: <cause>; showing answers from <time>"
// (why the service's own did not come, and the oldest used) on stderr, and
// kExitOfflineCache in place of kExitOk.
int OfflineOutcome(const CDownloadModule& engine, CliConsole& console, int code);

// After a successful install, with deploy on (apply --deploy or the setting
// deploy_to_game): places the packages' NPK files in the game. The exit code.
int DeployAfterApply(CliConsole& console);
// "<id>  <package> (<catalogue name>)", escaped for the terminal.
std::string PatchLabel(const DeployedPatch& patch);
// A patch's status line and one line per file: its state, in the game or
// covered by which patch.
std::string PatchStatusText(const DeployedPatchStatus& status, const std::vector<DeployedPatchStatus>& all);
// The Wine prefixes the game was looked for in, and what each one holds.
void PrintPrefixSearch(CliConsole& console);

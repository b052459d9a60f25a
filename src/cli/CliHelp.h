#pragma once
// What kzdnfbox-cli can do, as one table: its commands with their options, the
// options every command takes, and its exit codes. The parser takes the command
// names from here, --help prints it, and the manual page and the README are
// checked against it.
#include <string>
#include <vector>

#include "cli/CliOptions.h"

struct CliOptionHelp {
    const char* name;      // "--tab"
    const char* argument;  // "CAPTION", or "" for a switch
    const char* meaning;
};

struct CliCommandHelp {
    CliCommand command;
    const char* name;      // "page"; "cache clear" for a command's second word
    const char* synopsis;  // what follows the name in a usage line
    const char* meaning;
    std::vector<CliOptionHelp> options;
};

struct CliExitCodeHelp {
    int code;
    const char* meaning;
};

const std::vector<CliCommandHelp>& CliCommandTable();
// --verbose, --help, --version.
const std::vector<CliOptionHelp>& CliGlobalOptions();
const std::vector<CliExitCodeHelp>& CliExitCodeTable();

// The first entry for `command` (its main form), or nullptr.
const CliCommandHelp* FindCliCommand(CliCommand command);
// The command of a first word ("tags", "cache", ...), or CliCommand::None.
CliCommand CliCommandNamed(const std::string& word);

// The whole usage: commands, options, exit codes and the setting keys.
std::string CliUsageText();
// One command's usage, for "kzdnfbox-cli CMD --help".
std::string CliCommandUsageText(CliCommand command);

// The version of the programs, as the build names it ("0.1.0").
const char* ProgramVersion();
